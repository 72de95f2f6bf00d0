#define NCURSES_WIDECHAR 1
#include "ui/screen.hpp"

#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/cp437.hpp"
#include "base/interrupt.hpp"
#include "base/program_reset.hpp"
#include "base/runtime_error.hpp"

namespace velk {

namespace {

// PC colour number -> curses colour.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
bool gBright16 = false;  // the terminal has 16 colours: bright ones are colours of their own
bool gEightBit = false;  // a single-byte locale, where Alt can arrive as the eighth bit

short PairOf(std::uint8_t attr) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  // Pair 0 is curses' own default, hence the 1. Attribute 0x1E gives pair 31 with 16 colours and
  // 23 with 8, where Refresh adds bold for brightness; bit 7 is ignored.
  return static_cast<short>(1 + bg * 16 + (gBright16 ? fg : (fg & 7)));
}

// get_wch, whose wait for a key a noted signal ends. A key that ncurses
// holds already (the rest of a sequence it has read) or that has come is
// taken at once; otherwise the terminal is waited for by
// PollUnlessSignalled, so that a signal noted while the menu was busy (a
// refresh, a load, a save, the Execute check) or one that comes during the
// wait ends the program at once rather than at the next key: CheckInterrupt
// throws. What has come is then read as ever, a character's later bytes
// too, in a read that a signal cuts short.
int GetKeyUnlessSignalled(wint_t* wc) {
  for (;;) {
    CheckInterrupt();
    timeout(0);
    const int r = get_wch(wc);
    timeout(-1);
    if (r != ERR) return r;
    // Interrupted by another signal (SIGWINCH): ncurses has its key for it.
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (PollUnlessSignalled(in, -1) > 0) {
      CheckInterrupt();
      return get_wch(wc);
    }
  }
}

}  // namespace

Screen& Screen::Get() {
  static Screen screen;
  return screen;
}

void Screen::Setup() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw RunTimeError("the set-up menu needs a terminal");
  std::setlocale(LC_ALL, "");
  gEightBit = MB_CUR_MAX == 1;
  // newterm rather than initscr: a terminal it cannot take is an error the
  // program reports, not an exit inside the library.
  if (newterm(nullptr, stdout, stdin) == nullptr) throw RunTimeError("cannot set up the terminal");
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(25);
  if (has_colors()) {
    start_color();
    gBright16 = COLORS >= 16 && COLOR_PAIRS >= 129;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg) {
        if (!gBright16 && fg >= 8) continue;
        const short f = static_cast<short>(kCursesColor[fg & 7] + (fg >= 8 ? 8 : 0));
        init_pair(static_cast<short>(1 + bg * 16 + fg), f, kCursesColor[bg]);
      }
  }
  setUp_ = true;
}

void Screen::Begin() {
  if (active_) return;
  std::fflush(stdout);
  if (!setUp_) {
    Setup();
  } else {
    reset_prog_mode();
  }
  // Set before the calls below: Refresh does nothing while inactive, and if WaitForSize throws,
  // End can still restore the terminal.
  active_ = true;
  clearok(stdscr, TRUE);
  WaitForSize();
  Refresh();
}

void Screen::End() {
  if (!active_) return;
  active_ = false;
  curs_set(1);
  endwin();
  std::fflush(stdout);
}

void Screen::Reset() {
  // End must run while active_ is still set, before the assignment clears it. setUp_ is carried
  // over so that the next Begin resumes curses instead of initialising it again.
  End();
  const bool setUp = setUp_;
  *this = Screen();
  setUp_ = setUp;
}

void Screen::WaitForSize() {
  while (LINES < kScreenRows || COLS < kScreenCols) {
    erase();
    mvaddstr(0, 0, "The terminal must be at least 80 columns by 25 rows.");
    mvaddstr(1, 0, "Make it larger, or press Esc to quit.");
    refresh();
    wint_t c = 0;
    if (GetKeyUnlessSignalled(&c) == OK && c == 27) throw EndLeavingNoNewFile();
    CheckInterrupt();
  }
}

void Screen::Put(int row, int col, std::string_view text, std::uint8_t attr) {
  for (unsigned char ch : text) {
    if (Inside(row, col)) At(row, col) = Cell{ch, attr};
    ++col;
  }
}

void Screen::PutKeep(int row, int col, std::string_view text) {
  for (unsigned char ch : text) {
    if (Inside(row, col)) At(row, col).ch = ch;
    ++col;
  }
}

void Screen::PutLine(int row, std::string_view text, std::uint8_t attr) {
  Fill(row, 1, row, kScreenCols, ' ', attr);
  Put(row, 1, text, attr);
}

void Screen::Fill(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c)
      if (Inside(r, c)) At(r, c) = Cell{ch, attr};
}

void Screen::SetCursor(int row, int col, bool visible) {
  cursorRow_ = row;
  cursorCol_ = col;
  cursorVisible_ = visible;
}

void Screen::Refresh() {
  if (!active_) return;
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) {
      const Cell& cell = cells_[r][c];
      wchar_t wc[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), 0};
      if (wc[0] < 0x20) wc[0] = ' ';
      attr_t a = (!gBright16 && (cell.attr & 0x08)) ? A_BOLD : A_NORMAL;
      cchar_t cc;
      setcchar(&cc, wc, a, has_colors() ? PairOf(cell.attr) : 0, nullptr);
      mvadd_wch(r, c, &cc);
    }
  curs_set(cursorVisible_ ? 1 : 0);
  move(cursorRow_ - 1, cursorCol_ - 1);
  refresh();
}

Key Screen::ReadKey() {
  Refresh();
  if (keys_ != nullptr) return keys_->Next();
  return ReadTerminalKey();
}

Key Screen::ReadTerminalKey() {
  std::optional<SavedArea> under;  // the bottom row beneath a refusal's message
  for (;;) {
    char32_t refused = 0;
    if (const std::optional<Key> k = NextTerminalKey(refused)) {
      if (under) under->Restore();
      return *k;
    }
    if (refused == 0) continue;
    Beep();
    if (!under) under.emplace(kScreenRows, 1, kScreenRows, kScreenCols);
    char buf[96];
    std::snprintf(buf, sizeof buf, "U+%04X cannot be typed: %s", static_cast<unsigned>(refused),
                  UnicodeToCp437(refused) ? "its code page 437 byte is a control character"
                                          : "it is not a character of code page 437");
    PutLine(kScreenRows, buf, 0x4F);
    Refresh();
  }
}

std::optional<Key> Screen::NextTerminalKey(char32_t& refused) {
  wint_t wc = 0;
  const int r = GetKeyUnlessSignalled(&wc);
  CheckInterrupt();
  if (r == ERR) return std::nullopt;
  if (r == KEY_CODE_YES) {
    switch (wc) {
      case KEY_UP: return keys::kUp;
      case KEY_DOWN: return keys::kDown;
      case KEY_LEFT: return keys::kLeft;
      case KEY_RIGHT: return keys::kRight;
      case KEY_PPAGE: return keys::kPgUp;
      case KEY_NPAGE: return keys::kPgDn;
      case KEY_HOME: return keys::kHome;
      case KEY_END: return keys::kEnd;
      case KEY_DC: return keys::kDel;
      case KEY_BTAB: return keys::kBackTab;
      case KEY_BACKSPACE: return keys::kBackspace;
      case KEY_ENTER: return keys::kEnter;
      case KEY_RESIZE:
        clearok(stdscr, TRUE);
        WaitForSize();
        Refresh();
        return std::nullopt;
      default: return std::nullopt;
    }
  }
  if (wc == 27) {
    // Esc, or Alt and a key sent as Esc and the key.
    timeout(30);
    wint_t next = 0;
    const int r2 = get_wch(&next);
    timeout(-1);
    if (r2 == OK && (next == 'x' || next == 'X')) return keys::kAltX;
    if (r2 == OK) unget_wch(static_cast<wchar_t>(next));
    if (r2 == KEY_CODE_YES) ungetch(static_cast<int>(next));
    return keys::kEsc;
  }
  if (wc == 0xF8 && gEightBit) return keys::kAltX;  // 'x' with the meta bit
  if (wc == 127) return keys::kBackspace;
  if (wc < 32) return Key{static_cast<int>(wc), false};
  // A character goes in as its CP437 byte, the form every text is held in;
  // a control byte (U+263A is 0x01) is not a character of a text.
  const auto b = UnicodeToCp437(static_cast<char32_t>(wc));
  if (b && !IsControlByte(*b)) return Key{*b, false};
  refused = static_cast<char32_t>(wc);
  return std::nullopt;
}

void Screen::Beep() {
  if (active_)
    beep();
  else
    std::fputs("\a", stdout);
}

void Screen::Pause(int ms) {
  if (!active_ || keys_ != nullptr) return;
  Refresh();
  napms(ms);
}

// Clamping keeps At within the screen, and an area wholly outside it saves nothing.
SavedArea::SavedArea(int top, int left, int bottom, int right)
    : top_(std::max(top, 1)),
      left_(std::max(left, 1)),
      bottom_(std::min(bottom, kScreenRows)),
      right_(std::min(right, kScreenCols)) {
  const Screen& scr = Screen::Get();
  for (int r = top_; r <= bottom_; ++r)
    for (int c = left_; c <= right_; ++c) cells_.push_back(scr.At(r, c));
}

// Walks the cells in the same row order as the constructor, so k pairs each saved cell with its
// place. The cursor is not restored.
void SavedArea::Restore() const {
  Screen& scr = Screen::Get();
  std::size_t k = 0;
  for (int r = top_; r <= bottom_; ++r)
    for (int c = left_; c <= right_; ++c) scr.At(r, c) = cells_[k++];
}

// A repeated call does nothing, as End returns when inactive.
void RestoreTerminal() { Screen::Get().End(); }

namespace {
// Back as at program start: the terminal left.
const ResetAtProgramStart kResetAtStart{ResetOrder::kScreen, [] { Screen::Get().Reset(); }};
}  // namespace

}  // namespace velk
