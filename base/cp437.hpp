// Code page 437: texts are CP437 bytes in SimCommon and in every file; the
// screen shows them through this table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velk {

// The Unicode character of a CP437 byte.
char32_t Cp437ToUnicode(std::uint8_t byte);
// The CP437 byte of a Unicode character, when CP437 holds it.
std::optional<std::uint8_t> UnicodeToCp437(char32_t c);
// A CP437 text as UTF-8, for messages on a terminal.
std::string Cp437ToUtf8(const std::string& cp437);

}  // namespace velk
