// Code page 437: texts are CP437 bytes in SimCommon and in every file; the
// screen shows them through this table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velk {

// The Unicode character of a CP437 byte.
char32_t Cp437ToUnicode(std::uint8_t byte);
// The CP437 byte of a Unicode character, when CP437 holds it.
std::optional<std::uint8_t> UnicodeToCp437(char32_t c);
// A CP437 text as UTF-8: for messages on a terminal, and the path on disk of
// a file name held in CP437. Utf8ToCp437 takes it back.
std::string Cp437ToUtf8(const std::string& cp437);

// A UTF-8 text (typed, given on the command line, a name on disk) in CP437,
// or what keeps it from being one.
struct Cp437Text {
  std::string text;   // the CP437 bytes, one for each character
  std::string error;  // empty when converted; else in plain ASCII, as
                      // "U+65E5 is not a character of code page 437"
  bool utf8 = true;   // false when the bytes are not UTF-8 at all
  bool ok() const { return error.empty(); }
};
// Each character becomes its CP437 byte: ASCII as it is, the others as the
// table shows them (so that U+263A comes back as byte 0x01). Refused: bytes
// that are not UTF-8, and the ASCII control characters U+0000 to U+001F and
// U+007F, which no byte shows; so Utf8ToCp437(Cp437ToUtf8(t)) is t for every
// CP437 text t.
Cp437Text Utf8ToCp437(std::string_view utf8);
// A UTF-8 text from outside (a name on disk, a message quoting one) as the
// screen shows it: each character as its CP437 byte (U+263A as 0x01, which
// the screen shows as that character), and a '?' for each that CP437 does
// not have, for each ASCII control character and for each byte that begins
// no UTF-8 character. Only for showing: what is taken in goes through
// Utf8ToCp437, which refuses those.
std::string Utf8ShownInCp437(std::string_view utf8);

// A control character: bytes 0x00 to 0x1F and 0x7F. The texts of a set-up
// hold none, whatever gives them (--set, a configuration file, the model's
// code, the keyboard): a line end, an escape or a NUL would go raw into the
// report and the data file, splitting or garbling their lines.
constexpr bool IsControlByte(unsigned char b) { return b < 0x20 || b == 0x7F; }
bool HoldsControl(std::string_view text);

// text with its control characters written out (\r, \n, \t, \xNN), so that
// a message quoting it stays on one line.
std::string Printable(std::string_view text);

}  // namespace velk
