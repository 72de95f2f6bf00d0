// Numbers read from text typed in a window or given on the command line.
#pragma once

#include <optional>
#include <string_view>

namespace velk {

// Reads text as a real: leading and trailing blanks are ignored; the value
// must be a plain decimal number, finite and within the range of the 6-byte
// reals. A number too small for a double (1e-400) reads as its nearest
// double, however small; the store then rounds it.
std::optional<double> ParseReal(std::string_view text);
// Reads text as a decimal integer of at most 10 characters, blanks around it
// ignored.
std::optional<long> ParseInteger(std::string_view text);

}  // namespace velk
