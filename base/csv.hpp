// Comma-separated values as RFC 4180 has them, for files that scripts read
// (pandas' read_csv, Python's csv module, R's read.csv): fields separated by
// commas, lines ended by CR LF, a field holding a comma, a quote, CR or LF
// written in double quotes with its quotes doubled.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// A field as it goes into a line.
std::string CsvField(std::string_view text);
// A line of fields, with its CR LF.
std::string CsvLine(const std::vector<std::string>& fields);
// A number in the shortest form that reads back as the same double; an
// absent or non-finite value is the empty field.
std::string CsvNumber(std::optional<double> x);

}  // namespace velk
