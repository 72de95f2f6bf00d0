// The screen: an 80 by 25 grid of CP437 characters with PC text attributes,
// drawn on the terminal through ncurses, and the keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velk {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// A key: a character (its CP437 byte, or a control code such as 13 for
// Enter, 27 for Esc), or an extended key by its PC scan code.
struct Key {
  int code = 0;
  bool extended = false;
  bool operator==(const Key&) const = default;
};

namespace keys {
constexpr Key kEnter{13, false};
constexpr Key kEsc{27, false};
constexpr Key kBackspace{8, false};
constexpr Key kTab{9, false};
constexpr Key kCtrlEnter{10, false};  // also Ctrl-J
constexpr Key kCtrlBreak{3, false};   // Ctrl-C
constexpr Key kCtrlD{4, false};
constexpr Key kCtrlK{11, false};
constexpr Key kCtrlQ{17, false};
constexpr Key kCtrlY{25, false};
constexpr Key kHome{71, true};
constexpr Key kUp{72, true};
constexpr Key kPgUp{73, true};
constexpr Key kLeft{75, true};
constexpr Key kRight{77, true};
constexpr Key kEnd{79, true};
constexpr Key kDown{80, true};
constexpr Key kPgDn{81, true};
constexpr Key kDel{83, true};
constexpr Key kAltX{45, true};
constexpr Key kBackTab{15, true};
}  // namespace keys

// Esc or Ctrl-Break: a key that leaves a window without taking what it shows.
constexpr bool IsEscape(Key k) { return k == keys::kEsc || k == keys::kCtrlBreak; }

// The key code a menu reports: the character, or scan code + 128.
constexpr int MenuKeyCode(Key k) { return k.extended ? k.code + 128 : k.code; }

// A source of keys, so that tests can drive the screens without a terminal.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual Key Next() = 0;
};

class Screen {
 public:
  static Screen& Get();

  // Enters the full-screen mode on the terminal (the alternate screen); the
  // first call sets the terminal up. Fails with a message when standard input
  // or output is not a terminal.
  void Begin();
  // Leaves the full-screen mode; the terminal is as it was before Begin.
  void End();
  bool Active() const { return active_; }

  Cell& At(int row, int col) { return cells_[row - 1][col - 1]; }  // 1-based
  const Cell& At(int row, int col) const { return cells_[row - 1][col - 1]; }
  bool Inside(int row, int col) const { return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols; }
  // Writes a CP437 text at (row, col) in attr; what falls off the screen is dropped.
  void Put(int row, int col, std::string_view text, std::uint8_t attr);
  // Writes keeping each cell's attribute.
  void PutKeep(int row, int col, std::string_view text);
  // Fills a whole row with blanks in attr and writes text on it from column 1.
  void PutLine(int row, std::string_view text, std::uint8_t attr);
  void Fill(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr);
  void SetCursor(int row, int col, bool visible = true);

  // Shows the grid on the terminal.
  void Refresh();
  // The next key (the screen is refreshed first). A character typed that
  // CP437 cannot hold, or whose CP437 byte is a control character, is no
  // key: it beeps and says so on the bottom row until the next key, which
  // is read as ever.
  Key ReadKey();
  void Beep();
  void Pause(int ms);

  // Keys come from source instead of the terminal (nullptr: the terminal).
  void SetKeySource(KeySource* source) { keys_ = source; }

  // Back as at program start: full-screen mode left, the grid blank, the
  // cursor, the text attribute and the key source as they were. A terminal
  // once set up stays set up.
  void Reset();

  std::uint8_t textAttr = 0x07;  // the current text attribute

 private:
  Screen() = default;
  void Setup();
  void WaitForSize();
  Key ReadTerminalKey();
  // One key from the terminal; none for what is no key, with refused set to
  // a character typed that the screen cannot take.
  std::optional<Key> NextTerminalKey(char32_t& refused);

  Cell cells_[kScreenRows][kScreenCols];
  bool active_ = false;
  bool setUp_ = false;
  int cursorRow_ = 1, cursorCol_ = 1;
  bool cursorVisible_ = false;
  KeySource* keys_ = nullptr;
};

// The cells of a rectangle of the screen (1-based corners, inclusive, cut
// to the screen), kept to be put back: what lies beneath a window, a menu or
// a message line.
class SavedArea {
 public:
  SavedArea(int top, int left, int bottom, int right);
  // Puts the kept cells back; the area can be restored again.
  void Restore() const;

 private:
  int top_, left_, bottom_, right_;
  std::vector<Cell> cells_;
};

// Restores the terminal when the program leaves full-screen mode out of
// line (an error, a signal).
void RestoreTerminal();

}  // namespace velk
