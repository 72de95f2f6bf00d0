// Fields and numbers for files that scripts read: quoted only where a reader
// would split them, numbers that read back as the same double.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "base/csv.hpp"

namespace velk {
namespace {

TEST(Csv, FieldsAreQuotedWhereAReaderWouldSplitThem) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"plain", "plain"},          {"", ""},
      {"a,b", "\"a,b\""},          {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""}, {"cr\r", "\"cr\r\""},
      {"caf\xC3\xA9 ;:'", "caf\xC3\xA9 ;:'"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.text), c.written) << c.text;
  EXPECT_EQ(CsvLine({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

TEST(Csv, NumbersReadBackAsTheSameDouble) {
  for (const double x : {0.0, -0.5, 0.1, 1.0 / 3, 1e-300, 6.02214076e23, 123456789.125}) {
    const std::string text = CsvNumber(x);
    EXPECT_EQ(std::stod(text), x) << text;
  }
  EXPECT_EQ(CsvNumber(0.1), "0.1");
  EXPECT_EQ(CsvNumber(2.0), "2");
  EXPECT_EQ(CsvNumber(std::nullopt), "");
  EXPECT_EQ(CsvNumber(std::numeric_limits<double>::quiet_NaN()), "");
  EXPECT_EQ(CsvNumber(HUGE_VAL), "");
}

}  // namespace
}  // namespace velk
