#include "ui/setup_menu.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/runtime_error.hpp"
#include "base/text_format.hpp"
#include "base/version.hpp"
#include "config/setup_check.hpp"
#include "sim/field_table.hpp"
#include "sim/menu_keys.hpp"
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

MenuItem Item(int pos, const char* text, MenuKey key, const char* help) {
  MenuItem it;
  it.position = pos;
  it.text = text;
  it.key = static_cast<int>(key);
  it.help = help;
  // Letter positions count from 1: in "-?-" the second character is the question mark, while other
  // entries use their first character.
  it.letterPosition = std::string_view(text) == "-?-" ? 2 : 1;
  return it;
}

// The entry of a set-up field: its place, text and help line are the field's
// row's.
MenuItem FieldItem(const FieldDescriptor& f) { return Item(f.position, f.menuText, MenuKeyOf(f), f.help); }

// A rule between groups of entries; it cannot be chosen.
MenuItem Rule(int pos, const char* text, MenuKey key) {
  MenuItem it = Item(pos, text, key, "");
  it.selectable = false;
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

// An entry without a box, such as About or Intlc, is carried out by Act under its own key.
struct BarEntry {
  MenuItem item;
  std::optional<MenuBox> box;
};

// The bar's entries and the boxes they open: the entries that are no set-up
// field are listed here, the fields' entries come from their rows.
std::vector<BarEntry> TreeWithoutFields() {
  using K = MenuKey;
  return {
      {Item(1, "-?-", K::About, "About Velk"), std::nullopt},
      {Item(7, "File", K::File, ""), Box(kFileLeft, 2, {
          Item(1, "Save", K::Save, "Save a set of initial conditions to a file."),
          Item(2, "Load", K::Load, "Load a set of initial conditions from a file."),
          Rule(3, ".......", K::FileRule1),
          Item(4, "Execute", K::Execute, "Execute simulation."),
          Rule(5, ".......", K::FileRule2),
          Item(6, "Quit", K::Quit, "Return to DOS without executing the simulation."),
      })},
      {Item(14, "Generator", K::Generator, "Set user name, simulation title, file names & control switches."), Box(kGeneratorLeft, 2, {
          Rule(3, "..........................", K::GeneratorRule1),
          Rule(8, "..........................", K::GeneratorRule2),
          Item(9, "Report file:..............", K::ReportFileItem, "Name of file to write report."),
          Item(10, "Data file:  ..............", K::DataFileItem, "Name of file to write data."),
      })},
      {Item(27, "Continuous", K::Continuous, "Set starting & stopping times, time steps, integration controls."), Box(kContinuousLeft, 2, {
          Rule(9, ".............................", K::ContinuousRule),
      })},
      {Item(41, "Intlc", K::Intlc, "Set initial values for user values (XX) and d()/dt equations."), std::nullopt},
      {Item(50, "Record", K::Record, "Select and title values to be recorded."), Box(kRecordLeft, 2, {
          Rule(3, "..............................", K::RecordRule),
          Item(4, "Edit record variables", K::EditRecordedVars, "Edit the variables and labels to be recorded."),
      })},
      {Item(60, "State Event", K::StateEvent, "Set thresholds for d()/dt equations."), Box(kStateEventLeft, 2, {
          Rule(3, ".........................................", K::StateEventRule),
          Item(4, "Edit state event list", K::EditStateEvents, ""),
      })},
      {Item(73, "Discrete", K::Discrete, "Set parameters for discrete event simualations."), Box(kDiscreteLeft, 2, {
          Rule(3, "............................................", K::DiscreteRule),
      })},
  };
}

const std::vector<BarEntry>& Tree() {
  static const std::vector<BarEntry> tree = [] {
    std::vector<BarEntry> t = TreeWithoutFields();
    for (BarEntry& e : t) {
      if (!e.box) continue;
      for (const FieldDescriptor& f : FieldTable())
        if (f.box == static_cast<MenuKey>(e.item.key)) e.box->items.push_back(FieldItem(f));
      std::stable_sort(e.box->items.begin(), e.box->items.end(),
                       [](const MenuItem& x, const MenuItem& y) { return x.position < y.position; });
    }
    return t;
  }();
  return tree;
}

void BuildTree(Menu& m) {
  for (const BarEntry& e : Tree()) m.AddBarEntry(e.item, e.box);
}

template <int N>
void EditString(PString<N>& field, int maxLength, const char* title) {
  field = AskString(kPromptRow, kPromptCol, maxLength, field.view(), title, "");
}

// The prompt of a set-up field, with the range of its row.
void EditField(const FieldDescriptor& f) {
  // Each prompt gets the current value, and its answer is stored as it comes, with no separate
  // path for a cancelled prompt.
  SimCommon& s = Sim;
  switch (f.form) {
    // For a text field the row's high is the longest length allowed, not a numeric bound.
    case FormKind::Text:
      f.setText(s, AskString(kPromptRow, kPromptCol, static_cast<int>(f.high), f.text(s), f.promptTitle, ""));
      break;
    // Any non-zero number counts as yes, but only 1 or 0 is written back.
    case FormKind::Switch: f.setNumber(s, AskYesNo(kPromptRow, kPromptCol, 'Y', 'N', f.number(s) != 0, "", "") ? 1 : 0); break;
    case FormKind::Real: f.setNumber(s, AskReal(kPromptRow, kPromptCol, f.low, f.high, f.number(s), "", "")); break;
    case FormKind::Count: {
      const long v = AskInteger(kPromptRow, kPromptCol, static_cast<long>(f.low), static_cast<long>(f.high),
                                static_cast<long>(f.number(s)), "", "");
      f.setNumber(s, static_cast<double>(v));
      break;
    }
    case FormKind::Priority: f.setNumber(s, PickPriority(kPromptRow, kPromptCol, static_cast<int>(f.number(s)))); break;
    case FormKind::None: break;
  }
}

// Whether Execute runs: a set-up the run cannot take is not executed (the
// line saying why stays on the bottom row until a key, and the menu goes
// on); one whose steps go uncontrolled is shown its warning there first,
// and the next Execute with the same bounds runs it.
bool Executes(std::string& warned) {
  if (auto why = CheckSetup(Sim)) {
    ShowMessageLine(*why);
    return false;
  }
  // With several warnings, each Execute shows the next one: warned holds
  // those shown so far, one a line, and once it holds all of them it runs.
  const std::vector<std::string> warnings = SetupWarnings(Sim);
  std::string shown;
  std::size_t next = 0;
  for (std::size_t k = 0; k < warnings.size(); ++k) {
    shown += (k > 0 ? "\n" : "") + warnings[k];
    if (shown == warned) next = k + 1;
  }
  if (next == warnings.size()) return true;
  warned.clear();
  for (std::size_t k = 0; k <= next; ++k) warned += (k > 0 ? "\n" : "") + warnings[k];
  const std::string& warning = warnings[next];
  const std::string again = warning + "; Execute again to run";
  ShowMessageLine(static_cast<int>(again.size()) <= kScreenCols ? again : warning);
  return false;
}

// Acts on a chosen key; false when the menu is to be left. warned holds the
// set-up warnings shown at Execute so far.
bool Act(MenuKey key, std::string& warned) {
  if (const FieldDescriptor* f = FieldOfMenuKey(key)) {
    EditField(*f);
    return true;
  }
  switch (key) {
    case MenuKey::About: AboutBox(); break;
    case MenuKey::Load: LoadConfiguration(); break;
    case MenuKey::Save: SaveConfiguration(); break;
    case MenuKey::Execute: return !Executes(warned);
    case MenuKey::ReportFileItem: EditString(RprtFileName, 79, ""); break;
    case MenuKey::DataFileItem: EditString(DataFileName, 79, ""); break;
    case MenuKey::Intlc: InitialValueTable(); break;
    case MenuKey::EditRecordedVars: RecordedVarTable(); break;
    case MenuKey::EditStateEvents: StateEventTable(); break;
    default: break;
  }
  return true;
}

// The room of an entry's text: the menu makes a box one column wider than
// its longest text, and its right frame is to stay on the screen.
int EntryRoom(MenuKey key) {
  // A key found in no box keeps the File box's corner. For a Record entry the corner is column 45,
  // which leaves 80 - 2 - 45 = 33 characters.
  int left = kFileLeft;
  for (const BarEntry& e : Tree())
    if (e.box)
      for (const MenuItem& it : e.box->items)
        if (it.key == static_cast<int>(key)) left = e.box->left;
  return kScreenCols - 2 - left;
}

// A real after its label of `label` characters: a fixed text too long for
// the entry's room is written scientific, rather than cut to digits that
// would read as another number.
std::string EntryReal(double x, std::size_t label, MenuKey key) {
  std::string t = FormatMenuReal(x);
  if (static_cast<int>(label + t.size()) > EntryRoom(key)) t = Sci(x, 13);
  return t;
}

// Declared here because MenuItemText calls it before its definition; reopening the unnamed
// namespace further down continues the same one.
std::string ValueText(MenuKey key, const std::string& text);


// Used by both ways out of SetupMenu. The blank grid is refreshed before End, because filling
// cells alone does not show them and after End the full-screen mode is gone.
void LeaveScreen(std::uint8_t attr) {
  Screen& scr = Screen::Get();
  scr.textAttr = attr;
  scr.Fill(1, 1, kScreenRows, kScreenCols, ' ', attr);
  scr.Refresh();
  scr.End();
}

}  // namespace

// Picks the decimals to fill 13 columns: 0.05 gives 0.05000000000 and 999999.999999 just fits with
// six decimals, while 1000000 would need 14 columns and goes scientific. Negative numbers of any
// size take the first branch, so -12345 runs to 18 characters; EntryReal deals with one too long
// for its box.
std::string FormatMenuReal(double x) {
  if (x < 0.1) return Fix(x, 13, 11);
  if (x >= 1000000) return Sci(x, 13);
  return Fix(x, 13, 6);
}

// C:OUT.TXT and \RUNS\OUT.TXT both give OUT.TXT; a name ending in a separator gives an empty
// string.
std::string NameWithoutPath(std::string_view name) {
  const auto at = name.find_last_of(":\\/");
  return std::string(at == std::string_view::npos ? name : name.substr(at + 1));
}

std::string MenuItemText(int key, const std::string& text) {
  // A value too long for its box on the screen is cut at the room's end.
  const auto menuKey = static_cast<MenuKey>(key);
  std::string shown = ValueText(menuKey, text);
  const auto room = static_cast<std::size_t>(EntryRoom(menuKey));
  if (shown.size() > room) shown.resize(room);
  return shown;
}

namespace {

// The placeholder at the end of an entry's text that the value replaces.
const char* Placeholder(FormKind form) {
  // Each string must match the end of the menu texts of its form, or Label finds nothing to cut
  // and the value is appended to the whole text.
  switch (form) {
    case FormKind::Text: return "...............";
    case FormKind::Real: return "999999.999999";
    case FormKind::Count: return "999";
    case FormKind::Switch: return "Yes";
    case FormKind::Priority: return "xxxx";
    case FormKind::None: break;
  }
  return "";
}

// The entry's text up to its placeholder.
std::string Label(const std::string& text, const char* placeholder) {
  // rfind takes the last match, so the same characters earlier in the text stay. When there is no
  // match it returns npos, which min turns into the full length.
  return text.substr(0, std::min(text.rfind(placeholder), text.size()));
}

// The entry's text with its value in place of the placeholder.
std::string ValueText(MenuKey key, const std::string& text) {
  const SimCommon& s = Sim;
  if (const FieldDescriptor* f = FieldOfMenuKey(key)) {
    const std::string label = Label(text, Placeholder(f->form));
    switch (f->form) {
      case FormKind::Text: return label + f->text(s);
      case FormKind::Switch: return label + NoYesName(f->number(s) != 0);
      case FormKind::Real: return label + EntryReal(f->number(s), label.size(), key);
      case FormKind::Count: return label + Int(static_cast<long long>(f->number(s)), 3);
      case FormKind::Priority: return label + PriorityName(static_cast<long>(f->number(s)));
      case FormKind::None: break;
    }
  }
  constexpr const char* kFileNamePlaceholder = "..............";
  switch (key) {
    // Only the display drops the path; RprtFileName keeps the full name.
    case MenuKey::ReportFileItem: return Label(text, kFileNamePlaceholder) + NameWithoutPath(RprtFileName.view());
    case MenuKey::DataFileItem: return Label(text, kFileNamePlaceholder) + NameWithoutPath(DataFileName.view());
    default: return text;
  }
}

}  // namespace

void AboutBox() {
  // The text takes rows 2 to 7 and leaves row 8 for the key prompt. The window's destructor puts
  // back what was beneath once a key has come.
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
  std::string warned;
  for (;;) {
    MenuChoice c = menu.Choose();
    if (c.endingKey == MenuKeyCode(keys::kAltX)) c = {static_cast<int>(MenuKey::Quit), kMenuEnter};  // Alt-X: Quit
    if (c.endingKey != kMenuEnter) continue;
    const auto key = static_cast<MenuKey>(c.key);
    if (key == MenuKey::Quit) {
      menu.Erase();
      LeaveScreen(savedAttr);
      throw EndLeavingNoNewFile();
    }
    if (!Act(key, warned)) break;
  }
  menu.Erase();
  LeaveScreen(savedAttr);
}

}  // namespace velk
