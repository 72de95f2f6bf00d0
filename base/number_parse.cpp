#include "base/number_parse.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/real48.hpp"
#include "base/text_format.hpp"

namespace velk {

std::optional<double> ParseReal(std::string_view text) {
  const std::string t(TrimBlanks(text));
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  // An underflow (ERANGE with a result below 1 in magnitude: 4.9e-324, 1e-400)
  // is a number all the same; it is stored as the nearest 6-byte real, 0.
  const bool overflow = errno == ERANGE && std::fabs(v) >= 1;
  if (end != t.c_str() + t.size() || overflow || !std::isfinite(v) || std::fabs(v) > kReal48Max) return std::nullopt;
  // Only plain decimal numbers: no hexadecimal floats, no "inf" or "nan".
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return std::nullopt;
  return v;
}

std::optional<long> ParseInteger(std::string_view text) {
  const std::string t(TrimBlanks(text));
  // The sign counts too, so -1234567890 (11 characters) is refused. The largest value, 9999999999,
  // fits a 64-bit long, so strtol needs no overflow check there.
  if (t.empty() || t.size() > 10) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 10);
  if (end != t.c_str() + t.size()) return std::nullopt;
  return v;
}

}  // namespace velk
