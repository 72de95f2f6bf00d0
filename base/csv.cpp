/*
 * Builds CSV records from texts, quoting a field only where its characters need it.
 */
#include "base/csv.hpp"

#include <charconv>
#include <cmath>

namespace velk {

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    // An inner quote is doubled, so a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  return line + "\r\n";
}

std::string CsvNumber(std::optional<double> x) {
  if (!x || !std::isfinite(*x)) return "";
  char buf[32];
  // Without a precision, to_chars gives the shortest digits that read back as the same double,
  // whatever the locale.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *x);
  return ec == std::errc{} ? std::string(buf, end) : "";
}

}  // namespace velk
