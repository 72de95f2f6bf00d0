#include "ui/setup_menu.hpp"

#include <optional>
#include <vector>

#include "base/runtime_error.hpp"
#include "base/text_format.hpp"
#include "base/version.hpp"
#include "config/setup_check.hpp"
#include "sim/name_tables.hpp"
#include "sim/sim_common.hpp"
#include "ui/config_dialogs.hpp"
#include "ui/menu.hpp"
#include "ui/prompts.hpp"
#include "ui/screen.hpp"
#include "ui/table_editors.hpp"
#include "ui/window.hpp"

namespace velk {

namespace {

constexpr MenuColors kMenuColors{0x1E, 0x6F, 0x17, 0x61, 0x1E, 0x17, 0x17, 0x07};
constexpr int kPromptRow = 5, kPromptCol = 5;
// The columns of the boxes' upper-left corners.
constexpr int kFileLeft = 6, kGeneratorLeft = 14, kContinuousLeft = 27, kRecordLeft = 45, kStateEventLeft = 34,
              kDiscreteLeft = 28;

MenuItem Item(int pos, const char* text, int key, const char* help) {
  MenuItem it;
  it.position = pos;
  it.text = text;
  it.key = key;
  it.help = help;
  it.letterPosition = std::string_view(text) == "-?-" ? 2 : 1;
  return it;
}

MenuBox Box(int left, int top, std::vector<MenuItem> items) {
  MenuBox b;
  b.left = left;
  b.top = top;
  b.frame = kSingleFrame;
  b.items = std::move(items);
  return b;
}

void BuildTree(Menu& m) {
  m.AddBarEntry(Item(1, "-?-", 1, "About Velk"));
  m.AddBarEntry(Item(7, "File", 2, ""), Box(kFileLeft, 2, {
      Item(1, "Save", 4, "Save a set of initial conditions to a file."),
      Item(2, "Load", 3, "Load a set of initial conditions from a file."),
      Item(3, ".......", 101, ""),
      Item(4, "Execute", 5, "Execute simulation."),
      Item(5, ".......", 102, ""),
      Item(6, "Quit", 39, "Return to DOS without executing the simulation."),
  }));
  m.AddBarEntry(Item(14, "Generator", 6, "Set user name, simulation title, file names & control switches."), Box(kGeneratorLeft, 2, {
      Item(1, "User name: ...............", 7, "Name of person running simulation."),
      Item(2, "Title:     ...............", 8, "Name of simulation."),
      Item(3, "..........................", 103, ""),
      Item(4, "Echo input:       Yes", 9, "Print initial conditions on report."),
      Item(5, "Print Summary:    Yes", 10, "Print a summary report."),
      Item(6, "Run simulation:   Yes", 11, "Must be Yes to run simulation.  No, tests input conditions."),
      Item(7, "Reinitialize:     Yes", 12, "Reinitialize initial conditions before running subsequent simulations."),
      Item(8, "..........................", 104, ""),
      Item(9, "Report file:..............", 13, "Name of file to write report."),
      Item(10, "Data file:  ..............", 14, "Name of file to write data."),
  }));
  m.AddBarEntry(Item(27, "Continuous", 15, "Set starting & stopping times, time steps, integration controls."), Box(kContinuousLeft, 2, {
      Item(1, "Start time:     999999.999999", 16, "Simulation starts at this point along time-line."),
      Item(2, "End time:       999999.999999", 17, "Stop the simulation at this point along the time-line."),
      Item(3, "1st time step:  999999.999999", 18, "Initial time step."),
      Item(4, "Min. time step: 999999.999999", 19, "Minimum allowable time step."),
      Item(5, "Max. time step: 999999.999999", 20, "Maximum allowable time step."),
      Item(6, "Recording delta:999999.999999", 21, "Time between recording variables."),
      Item(7, "Absolute error: 999999.999999", 22, "Allowable absolute error during integration."),
      Item(8, "Relative error: 999999.999999", 23, "Allowable relative error during integration."),
      Item(9, ".............................", 105, ""),
      Item(10, "No. of d()/dt equations: 999", 24, "Number of specified differential equations."),
      Item(11, "No. of state equations:  999", 25, "Number of specified state equations."),
  }));
  m.AddBarEntry(Item(41, "Intlc", 26, "Set initial values for user values (XX) and d()/dt equations."));
  m.AddBarEntry(Item(50, "Record", 27, "Select and title values to be recorded."), Box(kRecordLeft, 2, {
      Item(1, "No. of recorded variables: 999", 28, "Number of recorded variables."),
      Item(2, "Save values @ event times: Yes", 29, "Record values if an event is released."),
      Item(3, "..............................", 106, ""),
      Item(4, "Edit record variables", 30, "Edit the variables and labels to be recorded."),
  }));
  m.AddBarEntry(Item(60, "State Event", 31, "Set thresholds for d()/dt equations."), Box(kStateEventLeft, 2, {
      Item(1, "No. of state events: 999", 32, "Number of events triggered because a value crossed a threshold."),
      Item(2, "Print message at state event release: Yes", 33, ""),
      Item(3, ".........................................", 107, ""),
      Item(4, "Edit state event list", 34, ""),
  }));
  m.AddBarEntry(Item(73, "Discrete", 35, "Set parameters for discrete event simualations."), Box(kDiscreteLeft, 2, {
      Item(1, "No. of attributes per calendar event:   999 ", 36, ""),
      Item(2, "Simultaneous event priority ranking:   xxxx ", 37, ""),
      Item(3, "............................................", 108, ""),
      Item(4, "Print message at discrete event release: Yes", 38, ""),
  }));
  for (int key = 101; key <= 108; ++key) m.SetUnselectable(key);
}

template <int N>
void EditString(PString<N>& field, int maxLength, const char* title) {
  field = AskString(kPromptRow, kPromptCol, maxLength, field.view(), title, "");
}

void EditSwitch(bool& field) { field = AskYesNo(kPromptRow, kPromptCol, 'Y', 'N', field, "", ""); }

void EditReal(Real& field, double low, double high) {
  field = AskReal(kPromptRow, kPromptCol, low, high, field, "", "");
}

void EditCount(std::int16_t& field, long high) {
  field = static_cast<std::int16_t>(AskInteger(kPromptRow, kPromptCol, 0, high, field, "", ""));
}

// Acts on a chosen key; false when the menu is to be left.
bool Act(int key) {
  SimCommon& s = Sim;
  switch (key) {
    case 1: AboutBox(); break;
    case 3: LoadConfiguration(); break;
    case 4: SaveConfiguration(); break;
    case 5:
      // A set-up the run cannot take is not executed: the line saying why
      // stays on the bottom row until a key, and the menu goes on.
      if (auto why = CheckSetup(s)) {
        ShowMessageLine(*why);
        return true;
      }
      return false;
    case 7: EditString(s.UserName, 15, " Your Name "); break;
    case 8: EditString(s.ProjectTitle, 15, " Project Title "); break;
    case 9: EditSwitch(s.EchoInput); break;
    case 10: EditSwitch(s.PrintSummary); break;
    case 11: EditSwitch(s.RunSimulation); break;
    case 12: EditSwitch(s.Reinitialize); break;
    case 13: EditString(RprtFileName, 79, ""); break;
    case 14: EditString(DataFileName, 79, ""); break;
    case 16: EditReal(s.StartTime, 0, 999999); break;
    case 17: EditReal(s.EndTime, 0, 999999); break;
    case 18: EditReal(s.NextStep, 0, 999999); break;
    case 19: EditReal(s.MinStep, 0, 999999); break;
    case 20: EditReal(s.MaxStep, 0, 999999); break;
    case 21: EditReal(s.RecordDelta, 0, 999999); break;
    case 22: EditReal(s.AbsError, 0, 1); break;
    case 23: EditReal(s.RelError, 0, 1); break;
    case 24: EditCount(s.NumDD, 100); break;
    case 25: EditCount(s.NumSS, 100); break;
    case 26: InitialValueTable(); break;
    case 28: EditCount(s.NumRecorded, 50); break;
    case 29: EditSwitch(s.RecordAtEvents); break;
    case 30: RecordedVarTable(); break;
    case 32: EditCount(s.NumStateEvents, 100); break;
    case 33: EditSwitch(s.PrintStateRelease); break;
    case 34: StateEventTable(); break;
    case 36: s.NumAttributes = static_cast<std::uint16_t>(AskInteger(kPromptRow, kPromptCol, 0, 100, s.NumAttributes, "", "")); break;
    case 37: s.SecondaryPriority = static_cast<std::uint8_t>(PickPriority(kPromptRow, kPromptCol, s.SecondaryPriority)); break;
    case 38: EditSwitch(s.PrintDiscreteRelease); break;
    default: break;
  }
  return true;
}

// The room of an entry's text: the menu makes a box one column wider than
// its longest text, and its right frame is to stay on the screen.
int EntryRoom(int key) {
  int left = kFileLeft;
  if (key >= 7 && key <= 14) left = kGeneratorLeft;
  if (key >= 16 && key <= 25) left = kContinuousLeft;
  if (key >= 28 && key <= 30) left = kRecordLeft;
  if (key >= 32 && key <= 34) left = kStateEventLeft;
  if (key >= 36 && key <= 38) left = kDiscreteLeft;
  return kScreenCols - 2 - left;
}

// A real of the Continuous box after its 17 characters of label: a fixed
// text too long for the room is written scientific, rather than cut to
// digits that would read as another number.
std::string ContinuousReal(double x) {
  std::string t = FormatMenuReal(x);
  if (17 + static_cast<int>(t.size()) > EntryRoom(16)) t = Sci(x, 13);
  return t;
}

std::string ValueText(int key, const std::string& text);

void LeaveScreen(std::uint8_t attr) {
  Screen& scr = Screen::Get();
  scr.textAttr = attr;
  scr.Fill(1, 1, kScreenRows, kScreenCols, ' ', attr);
  scr.Refresh();
  scr.End();
}

}  // namespace

std::string FormatMenuReal(double x) {
  if (x < 0.1) return Fix(x, 13, 11);
  if (x >= 1000000) return Sci(x, 13);
  return Fix(x, 13, 6);
}

std::string NameWithoutPath(std::string_view name) {
  const auto at = name.find_last_of(":\\/");
  return std::string(at == std::string_view::npos ? name : name.substr(at + 1));
}

std::string MenuItemText(int key, const std::string& text) {
  // A value too long for its box on the screen is cut at the room's end.
  std::string shown = ValueText(key, text);
  const auto room = static_cast<std::size_t>(EntryRoom(key));
  if (shown.size() > room) shown.resize(room);
  return shown;
}

namespace {

// The entry's text with its value in place of the placeholder.
std::string ValueText(int key, const std::string& text) {
  const SimCommon& s = Sim;
  auto head = [&](std::size_t n) { return text.substr(0, std::min(n, text.size())); };
  switch (key) {
    case 7: return head(12) + s.UserName.str();
    case 8: return head(12) + s.ProjectTitle.str();
    case 9: return head(19) + NoYesName(s.EchoInput);
    case 10: return head(19) + NoYesName(s.PrintSummary);
    case 11: return head(19) + NoYesName(s.RunSimulation);
    case 12: return head(19) + NoYesName(s.Reinitialize);
    case 13: return head(13) + NameWithoutPath(RprtFileName.view());
    case 14: return head(13) + NameWithoutPath(DataFileName.view());
    case 16: return head(17) + ContinuousReal(s.StartTime);
    case 17: return head(17) + ContinuousReal(s.EndTime);
    case 18: return head(17) + ContinuousReal(s.NextStep);
    case 19: return head(17) + ContinuousReal(s.MinStep);
    case 20: return head(17) + ContinuousReal(s.MaxStep);
    case 21: return head(17) + ContinuousReal(s.RecordDelta);
    case 22: return head(17) + ContinuousReal(s.AbsError);
    case 23: return head(17) + ContinuousReal(s.RelError);
    case 24: return head(26) + Int(s.NumDD, 3);
    case 25: return head(26) + Int(s.NumSS, 3);
    case 28: return head(28) + Int(s.NumRecorded, 3);
    case 29: return head(28) + NoYesName(s.RecordAtEvents);
    case 32: return head(22) + Int(s.NumStateEvents, 3);
    case 33: return head(39) + NoYesName(s.PrintStateRelease);
    case 36: return head(41) + Int(s.NumAttributes, 3);
    case 37: return head(40) + PriorityName(s.SecondaryPriority);
    case 38: return head(42) + NoYesName(s.PrintDiscreteRelease);
    default: return text;
  }
}

}  // namespace

void AboutBox() {
  Window w(10, 10, 71, 19, " VELK ", WindowColors{}, kPopUpWindow);
  w.Write(1, 1, Blanks(23) + "\x1AVersion:" + std::string(kVersion) + "\x1B");
  static const char* const kLines[] = {
      "Velk provides for continuous & discrete event simulations",
      "by processing upto 100 difference or differential equations",
      "An event calendar is maintained for discrete simulations.",
      "Threshold crossing (with release of \"state\" events) is done",
      "for continuous simulations. Combined simulations are also",
      "possible.",
  };
  for (int i = 0; i < 6; ++i) w.Write(2 + i, 2, kLines[i]);
  w.WaitForKey(8, 50, "[ANY KEY]", 0x4F);
}

void SetupMenu() {
  Screen& scr = Screen::Get();
  scr.Begin();
  const std::uint8_t savedAttr = scr.textAttr;
  scr.Fill(1, 1, kScreenRows, kScreenCols, 0xB0, 0x70);
  Menu menu(kMenuColors, MenuItemText, {keys::kAltX});
  BuildTree(menu);
  for (;;) {
    MenuChoice c = menu.Choose();
    if (c.endingKey == MenuKeyCode(keys::kAltX)) c = {39, kMenuEnter};  // Alt-X: Quit
    if (c.endingKey != kMenuEnter) continue;
    if (c.key == 39) {
      menu.Erase();
      LeaveScreen(savedAttr);
      throw ProgramEnd{0};
    }
    if (!Act(c.key)) break;
  }
  menu.Erase();
  LeaveScreen(savedAttr);
}

}  // namespace velk
