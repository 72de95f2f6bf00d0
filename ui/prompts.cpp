#include "ui/prompts.hpp"

#include <cctype>
#include <vector>

#include "base/text_format.hpp"
#include "sim/sim_common.hpp"
#include "ui/line_editor.hpp"
#include "ui/pick_list.hpp"
#include "ui/window.hpp"

namespace velk {

namespace {

constexpr WindowColors kPromptColors{0x1B, 0x14, 0x4F};
constexpr std::uint8_t kEditAttr = 0x14;
constexpr PickColors kPickColors{0x17, 0x1E, 0x6F, 0x61};

// Every prompt window and pick list explodes open and casts a shadow.
void PromptOptions() {
  gWindowOptions.explode = true;
  gWindowOptions.explodeDelayMs = 10;
  gWindowOptions.shadow = true;
  gWindowOptions.shadowAttr = 0x08;
}

int PromptLength(std::string_view prompt) { return static_cast<int>(prompt.size()); }

int Pick(const std::vector<std::string>& names, int row, int col, int current) {
  PromptOptions();
  const int chosen = PickFrom(names, col, row, col + 6, row + 6, current, kPickColors);
  return chosen < 0 ? current : chosen;
}

}  // namespace

int AskStringWidth(int p, int col, int maxLength) { return p + col + maxLength + 2 > 78 ? 76 - col : p + maxLength + 2; }
int AskRealWidth(int p, int col) { return p + col + 16 > 78 ? 76 - col : p + 16; }
int IntegerFieldWidth(long high) {
  int d = 1;
  for (long h = high; h > 1; h /= 10) ++d;
  return d;
}
int AskIntegerWidth(int p, int col, long high) {
  const int d = IntegerFieldWidth(high);
  return p + col + d + 2 > 78 ? 76 - col : p + d + 2;
}
int AskYesNoWidth(int p, int col) { return p + col + 3 > 78 ? 76 - col : p + 3; }

std::string AskRealText(double v) {
  // The bounds as the values are stored: 1.0E-5 itself is shown fixed.
  if (v > 999999.0_r || v < 0.00001_r) return Sci(v, 14);
  return Fix(v, 14, 6);
}

std::string AskString(int row, int col, int maxLength, std::string_view current, std::string_view title,
                      std::string_view prompt, bool& entered) {
  const int p = PromptLength(prompt);
  const int w = AskStringWidth(p, col, maxLength);
  PromptOptions();
  Window win(col, row, col + w + 2, row + 2, title, kPromptColors);
  win.Write(1, 1, prompt);
  EditOptions o;
  o.maxLength = maxLength;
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
  const int w = AskRealWidth(p, col);
  PromptOptions();
  Window win(col, row, col + w + 2, row + 2, title, kPromptColors);
  win.Write(1, 1, prompt);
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
  const int w = AskIntegerWidth(p, col, high);
  PromptOptions();
  Window win(col, row, col + w + 2, row + 2, title, kPromptColors);
  win.Write(1, 1, prompt);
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
  const int w = AskYesNoWidth(p, col);
  PromptOptions();
  Window win(col, row, col + w + 2, row + 2, title, kPromptColors);
  win.Write(1, 1, full);
  const std::string answer = std::string("[") + (current ? yes : no) + "]";
  win.Write(1, p, answer, kEditAttr);
  Screen::Get().SetCursor(win.ScreenRow(1), win.ScreenCol(p + 1));
  const std::string set{yes, no};
  const Key k = ReadChar(set);
  if (k == keys::kEnter || k == keys::kEsc || k == keys::kCtrlBreak) return current;
  return k.code == std::toupper(static_cast<unsigned char>(yes));
}

int PickPriority(int row, int col, int current) {
  return Pick({PriorityNames.begin(), PriorityNames.end()}, row, col, current);
}

int PickVarKind(int row, int col, int current, int count) {
  return Pick({KindNames.begin(), KindNames.begin() + count}, row, col, current);
}

int PickDirection(int row, int col, int current) {
  return Pick({DirectionNames.begin(), DirectionNames.end()}, row, col, current);
}

}  // namespace velk
