#include "ui/prompts.hpp"

#include <cctype>
#include <vector>

#include "base/text_format.hpp"
#include "sim/sim_common.hpp"
#include "ui/line_editor.hpp"
#include "ui/pick_list.hpp"
#include "ui/screen.hpp"
#include "ui/window.hpp"

namespace velk {

namespace {

constexpr std::uint8_t kEditAttr = 0x14;

int PromptLength(std::string_view prompt) { return static_cast<int>(prompt.size()); }

// A prompt window: one inner row of width w at (row, col), the prompt text
// at its start.
class PromptWindow : public Window {
 public:
  PromptWindow(int row, int col, int w, std::string_view title, std::string_view prompt)
      : Window(col, row, col + w + 2, row + 2, title, WindowColors{}, kPopUpWindow) {
    Write(1, 1, prompt);
  }
};

// The inner width of a prompt window for a prompt of length p and room more
// columns after it: as wide as they need, or to column 78 at most.
int PromptWidth(int p, int col, int room) { return p + col + room > 78 ? 76 - col : p + room; }

// An empty list or an escape gives no index, and current is then returned unchanged.
int Pick(const std::vector<std::string>& names, int row, int col, int current) {
  return PickFrom(names, col, row, col + 6, row + 6, current, PickColors{}, kPopUpWindow).value_or(current);
}

}  // namespace

// When the width is held back it is 76 - col, which puts the window's right corner at column 78.
int AskStringWidth(int p, int col, int maxLength) { return PromptWidth(p, col, maxLength + 2); }
int AskRealWidth(int p, int col) { return PromptWidth(p, col, 16); }
// Stops at 1, not at 0, so a leading digit above 1 adds a column: 100 gives 3, 99 gives 3 and 9
// gives 2. A bound of 1 or less gives 1.
int IntegerFieldWidth(long high) {
  int d = 1;
  for (long h = high; h > 1; h /= 10) ++d;
  return d;
}
int AskIntegerWidth(int p, int col, long high) { return PromptWidth(p, col, IntegerFieldWidth(high) + 2); }
int AskYesNoWidth(int p, int col) { return PromptWidth(p, col, 3); }

// Zero and negative values lie below the lower bound too, so they go through Sci as well.
std::string AskRealText(double v) {
  // The bounds as the values are stored: 1.0E-5 itself is shown fixed.
  if (v > 999999.0_r || v < 0.00001_r) return Sci(v, 14);
  return Fix(v, 14, 6);
}

std::string AskString(int row, int col, int maxLength, std::string_view current, std::string_view title,
                      std::string_view prompt, bool& entered) {
  const int p = PromptLength(prompt);
  const int w = AskStringWidth(p, col, maxLength);
  PromptWindow win(row, col, w, title, prompt);
  EditOptions o;
  o.maxLength = maxLength;
  // For p 10, col 5 and maxLength 20 this is 20; with maxLength 80 the window is held to 71
  // columns and the field to 59, where the text scrolls.
  o.width = w - p - 2;
  o.attr = kEditAttr;
  const EditResult r = EditLine(win.ScreenRow(1), win.ScreenCol(p + 1), current, o);
  entered = !r.escaped;
  return r.escaped ? std::string(current) : r.text;
}

std::string AskString(int row, int col, int maxLength, std::string_view current, std::string_view title,
                      std::string_view prompt) {
  bool entered = false;
  return AskString(row, col, maxLength, current, title, prompt, entered);
}

double AskReal(int row, int col, double low, double high, double current, std::string_view title,
               std::string_view prompt) {
  const int p = PromptLength(prompt);
  PromptWindow win(row, col, AskRealWidth(p, col), title, prompt);
  EditOptions o;
  o.maxLength = 14;
  o.width = 14;
  o.attr = kEditAttr;
  std::string text = AskRealText(current);
  for (;;) {
    const EditResult r = EditLine(win.ScreenRow(1), win.ScreenCol(p + 1), text, o);
    if (r.escaped) return current;
    // The range holds for the value as it is stored, a 6-byte real.
    const auto v = ParseReal(r.text);
    const Real stored = v ? *v : 0.0;
    if (v && (low == high || (stored >= low && stored <= high))) return stored;
    // A value the run took from elsewhere (a loaded file, the model) may lie
    // beyond what is typed here: accepted as shown, it stays as it was.
    if (r.text == AskRealText(current)) return current;
    // Refused: the message stays until the next key, which the edit of the
    // refused text then takes.
    win.Write(1, p + 1, PadRight("Invalid number", 14), kEditAttr);
    Screen::Get().Beep();
    text = r.text;
    o.firstKey = Screen::Get().ReadKey();
    o.clearFirst = true;
  }
}

long AskInteger(int row, int col, long low, long high, long current, std::string_view title, std::string_view prompt) {
  const int p = PromptLength(prompt);
  PromptWindow win(row, col, AskIntegerWidth(p, col, high), title, prompt);
  const auto v = ReadInteger(win.ScreenRow(1), win.ScreenCol(p + 1), IntegerFieldWidth(high), current, low, high,
                             kEditAttr, p);
  return v ? *v : current;
}

bool AskYesNo(int row, int col, char yes, char no, bool current, std::string_view title, std::string_view prompt) {
  std::string full(prompt);
  full += " (";
  full += yes;
  full += "/";
  full += no;
  full += ") ";
  const int p = PromptLength(full);
  PromptWindow win(row, col, AskYesNoWidth(p, col), title, full);
  const std::string answer = std::string("[") + (current ? yes : no) + "]";
  // Column p is the blank that ends full, so the bracket covers it and the letter falls on p + 1,
  // where the cursor is put.
  win.Write(1, p, answer, kEditAttr);
  Screen::Get().SetCursor(win.ScreenRow(1), win.ScreenCol(p + 1));
  const std::string set{yes, no};
  const Key k = ReadChar(set);
  if (k == keys::kEnter || IsEscape(k)) return current;
  // ReadChar returns letters in upper case, so yes is raised to match; the other key of the set
  // means no.
  return k.code == std::toupper(static_cast<unsigned char>(yes));
}

void ShowMessageLine(std::string_view text) {
  Screen& scr = Screen::Get();
  const SavedArea line(kScreenRows, 1, kScreenRows, kScreenCols);
  scr.PutLine(kScreenRows, text, 0x4F);
  scr.ReadKey();
  // This puts back the cell buffer; the terminal shows it at the next refresh.
  line.Restore();
}

int PickPriority(int row, int col, int current) {
  return Pick({PriorityNames.begin(), PriorityNames.end()}, row, col, current);
}

int PickVarKind(int row, int col, int current, int count) {
  // count is not checked against KindNames, so it must lie between 0 and the size of that table.
  return Pick({KindNames.begin(), KindNames.begin() + count}, row, col, current);
}

int PickDirection(int row, int col, int current) {
  return Pick({DirectionNames.begin(), DirectionNames.end()}, row, col, current);
}

}  // namespace velk
