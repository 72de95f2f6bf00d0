// Names of the cases of parameterised tests: made of what gtest takes in a
// name (letters, digits and '_'), short, and the same in every build, so that
// two builds list the same tests and a failing case is found by its name.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace velk::test_names {

// A case's description as a name. Letters and digits are kept; every run of
// other characters becomes one '_' (none at either end). What such runs would
// hide is spelled out, so that cases apart only by it keep apart names: a sign
// before a number or its exponent ("-1" is "minus1", "1e+20" is "1e_plus20";
// the '-' of "--batch" is no sign), a quoted text that is empty ("empty") and
// a blank just inside a quote ("' 7'" is "blank_7", "'7 '" is "7_blank").
inline std::string FromText(std::string_view text) {
  auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  // The 'e' of a number's exponent at j, as in "1e-5".
  auto exponent = [&](std::size_t j) {
    return (text[j] == 'e' || text[j] == 'E') && j > 0 && digit(text[j - 1]);
  };
  std::string name;
  bool gap = false;  // a run of other characters since the last word
  auto word = [&](std::string_view w) {
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += w;
  };
  char quote = 0;  // the quote mark of the quoted text we are in, if any
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char before = i > 0 ? text[i - 1] : 0;
    const char after = i + 1 < text.size() ? text[i + 1] : 0;
    if (alnum(c)) {
      word(std::string_view(&c, 1));
    } else if ((c == '-' || c == '+') && digit(after) && (!alnum(before) || exponent(i - 1))) {
      gap = true;
      word(c == '-' ? "minus" : "plus");
    } else if (quote == 0 && (c == '\'' || c == '"')) {
      quote = c;
      gap = true;
      if (after == c) {
        word("empty");
        gap = true;
        quote = 0;
        ++i;
      }
    } else if (c == quote) {
      quote = 0;
      gap = true;
    } else if (quote != 0 && c == ' ' && (before == quote || after == quote)) {
      gap = true;
      word("blank");
      gap = true;
    } else {
      gap = true;
    }
  }
  return name;
}

// The generator of a table whose cases are described by their `name`.
struct ByName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return FromText(info.param.name);
  }
};

// The generator of a table whose cases are described by their `what`.
struct ByWhat {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return FromText(info.param.what);
  }
};

// The generator of a table whose cases print themselves (a PrintTo of their
// own, which the failure messages show too): the name is the printed text.
// Only such cases are taken; gtest's printing of others shows their bytes.
struct ByPrint {
  template <class Case>
    requires requires(const Case& c, std::ostream* os) { PrintTo(c, os); }
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::ostringstream printed;
    PrintTo(info.param, &printed);
    return FromText(printed.str());
  }
};

}  // namespace velk::test_names
