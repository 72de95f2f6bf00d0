// The line editor, the integer reader and the character reader.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/number_parse.hpp"
#include "ui/screen.hpp"

namespace velk {

struct EditResult {
  std::string text;
  bool escaped = false;
  Key endKey = keys::kEnter;  // Enter, Esc, or one of the extra exit keys
};

struct EditOptions {
  int maxLength = 255;
  int width = 0;                 // visible columns (0: maxLength)
  std::uint8_t attr = 0x14;      // the text being edited
  std::uint8_t pad = ' ';        // fills the rest of the field
  bool clearFirst = true;        // a character typed first replaces the whole text
  std::vector<Key> exitKeys;     // keys that end the edit besides Enter and Esc
  std::optional<Key> firstKey;   // a key already read, handled first
};

// Edits text in a field at screen (row, col).
EditResult EditLine(int row, int col, std::string_view text, const EditOptions& options);


// Reads an integer in low..high (no check when they are equal) in a field of
// width columns; a bad entry beeps and is edited again. When the prompt
// before the field is long (prompt + width + 1 above 32 columns) a bad entry
// shows " Invalid number. Press any key..." instead. Empty on Esc.
std::optional<long> ReadInteger(int row, int col, int width, long value, long low, long high, std::uint8_t attr,
                                int promptLength = 0);

// Waits for a key of the set (letters in either case; they come back upper
// case), Enter or Esc.
Key ReadChar(std::string_view set);

}  // namespace velk
