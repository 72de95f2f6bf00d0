// The three table editors without a terminal: their windows, headings and
// row texts on the screen grid, the rows they let the user reach, and what
// typed values, markers, pick lists and prompt windows store in SimCommon.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "program/reset.hpp"
#include "scripted_keys.hpp"
#include "sim/block_layout.hpp"
#include "sim/sim_common.hpp"
#include "test_files.hpp"
#include "ui/table_editors.hpp"

namespace velk {
namespace {

using test_files::B;
using testing::AttrRun;
using testing::ScreenRow;
using testing::ScreenText;
using testing::ScriptedKeys;
using testing::TextInAttr;

// One byte, so a heading's size() equals the screen columns it takes; the tests compare such sizes
// with fixed column counts.
const std::string kDot = "\xF9";
const Key kDownKey = keys::kDown;

// Every editor's window has its upper-left frame corner at column 5, row 5;
// inner rows and columns count from the cell inside that corner.
std::string Inner(int row, int col, int len) { return ScreenText(5 + row, 5 + col, len); }
// Both helpers add 5 to the row and the column: inner (3, 8) is screen row 8, column 13. Inner
// column 71 of the 76-wide windows is therefore the right frame line.
bool InnerAttr(int row, int col, int len, std::uint8_t attr) { return AttrRun(5 + row, 5 + col, len, attr); }

// A frame from (left, top) to (right, bottom): its corners are drawn, the
// cells just outside are not.
void ExpectFrame(int left, int top, int right, int bottom) {
  // A corner passes with any character but a blank. Together with the blank cells outside, this
  // pins the frame's position without depending on the line-drawing characters.
  for (auto [r, c] : {std::pair{top, left}, {top, right}, {bottom, left}, {bottom, right}})
    EXPECT_NE(ScreenText(r, c, 1), " ") << "corner " << r << "," << c;
  // These cells are blank only if nothing else is drawn there, so the helper suits a window on an
  // otherwise empty screen. It also needs left and top above 1, as it looks one cell beyond them.
  EXPECT_EQ(ScreenText(top, left - 1, 1), " ");
  EXPECT_EQ(ScreenText(top - 1, left, 1), " ");
  EXPECT_EQ(ScreenText(top, right + 1, 1), " ");
  EXPECT_EQ(ScreenText(bottom + 1, left - 1, 1), " ");
}

// The title sits in the top frame line, inside the corners.
void ExpectTitle(int top, int left, int right, const std::string& title) {
  // find counts from 0 and columns from 1. A title of 36 characters found at 20 covers columns 21
  // to 56, hence the + 1 below for its first column and none for its last.
  const auto at = ScreenRow(top).find(title);
  // ASSERT leaves this helper but not its caller, so a missing title is reported once and the
  // calling test goes on with its other checks.
  ASSERT_NE(at, std::string::npos) << ScreenRow(top);
  EXPECT_GT(static_cast<int>(at) + 1, left);
  EXPECT_LT(static_cast<int>(at + title.size()), right);
}

// A pick list at (5, 5): its entries from screen row 6, column 6.
void ExpectPickList(const std::vector<std::string>& names, const std::string& highlighted) {
  // Three cells are read for each entry but only the name's own length is compared, so "DD"
  // matches whatever stands in its third cell, while "+/-" needs all three.
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(ScreenText(6 + static_cast<int>(i), 6, 3).substr(0, names[i].size()), names[i]);
  // With two names the entries take rows 6 and 7, and row 8 must be blank. A list that offers an
  // extra choice fails here even though its expected entries match.
  EXPECT_EQ(ScreenText(6 + static_cast<int>(names.size()), 6, 3), B(3)) << "one entry too many";
  // Searching instead of comparing lets the highlight bar include padding around the entry.
  EXPECT_NE(TextInAttr(0x61, 6, 11).find(highlighted), std::string::npos) << TextInAttr(0x61, 6, 11);
}

// Shared ground for the editor tests. A test fills Sim, queues its whole script of keys and
// checks, and then calls the editor, which works through the script before it returns; the stored
// values are examined afterwards. SetUp can be called again inside a test to start a loop pass
// from a fresh state.
class TableEditor : public ::testing::Test {
 protected:
  // The keys are made with the fixture, before the reset takes them off.
  void SetUp() override {
    // The order matters: the reset takes the key source off, so attaching the script first would
    // leave the editor without it.
    ResetAll();
    Screen::Get().SetKeySource(&keys);
  }
  // TearDown runs before the fixture's members are destroyed, so the screen lets go of the key
  // script while it still exists.
  void TearDown() override { ResetAll(); }
  // Whether the editor's window is gone and the screen is as before.
  static bool ScreenRestored() {
    // A cell left blank but in a window's colour also counts as not restored, which is why text
    // and attribute are both compared over the full row.
    for (int r = 1; r <= kScreenRows; ++r)
      if (ScreenRow(r) != B(kScreenCols) || !AttrRun(r, 1, kScreenCols, 0x07)) return false;
    return true;
  }
  // Then queues a check that runs once the keys before it have been handled, so it sees the screen
  // at that point. Done tells whether the script was used up; without asking, checks skipped by an
  // editor that closed early would go unnoticed.
  ScriptedKeys keys;
};

// ---------------------------------------------------------------------------
// Row texts of the state-event editor

TEST(StateEventTexts, ToleranceByItsSize) {
  // The inputs sit on both sides of each change of format. 98.5 has nine decimals and 99 has five;
  // 999998.5 is still fixed and 999999 has an exponent; 1.0E-6 has an exponent and 2.0E-6 does
  // not. Zero and negative values take the exponent form too.
  const std::vector<std::pair<double, std::string>> table = {
      {0.5, "0.500000000"},     {150, "150.00000"},         {0, "0.000000E+00"},
      {98.5, "98.500000000"},   {99, "99.00000"},           {999998.5, "999998.50000"},
      {999999, "9.999990E+05"}, {Real(1.0E-6), "1.000000E-06"}, {2.0E-6, "0.000002000"},
      {-1, "-1.000000E+00"},    {1.0E7, "1.000000E+07"},
  };
  for (const auto& [t, text] : table) EXPECT_EQ(ToleranceText(Real(t)), text) << t;
}

// The kind selects how the threshold is read: 0, 1 and 2 name DD, SS and XX with an index, 3 makes
// it a constant.
TEST(StateEventTexts, ThresholdAsConstantOrVariable) {
  // Value and index are set through separate lambdas because they share the same six bytes:
  // setting one overwrites the other.
  auto constant = [](double v) {
    StateEventSpec e;
    e.ThresholdKind = 3;
    e.SetThresholdValue(v);
    return ThresholdText(e);
  };
  auto variable = [](int kind, int index) {
    StateEventSpec e;
    e.ThresholdKind = static_cast<std::uint8_t>(kind);
    e.SetThresholdIndex(static_cast<std::uint16_t>(index));
    return ThresholdText(e);
  };
  // The index is right-aligned in three columns, so the text has seven characters for 5 as well as
  // for 100.
  EXPECT_EQ(variable(1, 5), "SS(  5)");
  EXPECT_EQ(variable(0, 100), "DD(100)");
  EXPECT_EQ(variable(2, 42), "XX( 42)");
  EXPECT_EQ(constant(2.5), "2.500000000");
  // Size without sign picks the form here: -3 stays fixed, whereas a tolerance of -1 is written
  // with an exponent.
  EXPECT_EQ(constant(-3), "-3.000000000");
  EXPECT_EQ(constant(123456.5), "123456.500000000");
  EXPECT_EQ(constant(999999), "9.9999900000E+05");
  EXPECT_EQ(constant(0.0001), "1.0000000000E-04");  // not above the nearest 6-byte real to 0.0001
  EXPECT_EQ(constant(-0.00005), "-5.0000000000E-05");
  EXPECT_EQ(constant(0), "0.0000000000E+00");
}

// ---------------------------------------------------------------------------
// Initial values

class InitialValueEditor : public TableEditor {
 protected:
  void SetUp() override {
    // The base class resets the program's state, so it has to run before the values are filled in.
    TableEditor::SetUp();
    // The three arrays get values that tell array and index apart: index 7 holds 7.25, -7 and
    // 1007. A field taken from the wrong place shows up in its number.
    for (int i = 1; i <= 100; ++i) Sim.SS(i) = i + 0.25, Sim.DD(i) = -i, Sim.XX(i) = 1000 + i;
  }
};

TEST_F(InitialValueEditor, WindowHeadingsAndTheFirstRow) {
  // Queued before any key, so the check sees the window as it first appears.
  keys.Then([] {
    ExpectFrame(5, 5, 76, 10);
    const std::string title = " Initialize SS(" + kDot + "), DD(" + kDot + "), and XX(" + kDot + ") ";
    // Guards the expected text itself: a miscounted blank in the literal is reported here and not
    // as a fault of the screen.
    ASSERT_EQ(title.size(), 36u);
    ExpectTitle(5, 5, 76, title);
    const std::string head = "index         SS(" + kDot + ")                 DD(" + kDot + ")                 XX(" +
                             kDot + ")";
    ASSERT_EQ(head.size(), 63u);
    EXPECT_EQ(Inner(1, 1, 63), head);
    EXPECT_TRUE(InnerAttr(1, 1, 63, 0x1B));
    // The dashes mark the fields below: 5 for the index, then three times 19, with gaps of 2, 3
    // and 3, which fills the 70 inner columns.
    EXPECT_EQ(Inner(2, 1, 70), "-----  -------------------   -------------------   -------------------");
    EXPECT_TRUE(InnerAttr(2, 1, 70, 0x1B));
    EXPECT_EQ(Inner(3, 2, 4), "  1)");
    EXPECT_TRUE(InnerAttr(3, 2, 4, 0x17)) << "a protected field and its prompt";
    // SS under the cursor, DD and XX editable, each 19 columns wide.
    EXPECT_TRUE(InnerAttr(3, 8, 19, 0x14));
    EXPECT_TRUE(InnerAttr(3, 30, 19, 0x4F));
    EXPECT_TRUE(InnerAttr(3, 52, 19, 0x4F));
    // The cell after each field must not have the editable colour, otherwise a field wider than 19
    // columns would pass. Column 71 is already the frame.
    EXPECT_FALSE(InnerAttr(3, 27, 1, 0x4F) || InnerAttr(3, 49, 1, 0x4F) || InnerAttr(3, 71, 1, 0x4F));
    EXPECT_NE(Inner(3, 8, 19).find("1.25000000"), std::string::npos) << Inner(3, 8, 19);
    EXPECT_NE(Inner(3, 30, 19).find("-1.00000000"), std::string::npos) << Inner(3, 30, 19);
    EXPECT_NE(Inner(3, 52, 19).find("1001.00000000"), std::string::npos) << Inner(3, 52, 19);
  });
  keys.Press(keys::kEsc);
  InitialValueTable();
  EXPECT_TRUE(ScreenRestored());
}

TEST_F(InitialValueEditor, PgUpOnTheFirstAndPgDnOnTheLastIndexDoNothing) {
  // Moving to another index stores the row being left, so browsing alone must reproduce every byte
  // of Sim; the image is compared at the end.
  const auto before = FullImage(Sim);
  keys.Press(keys::kPgUp).Then([] { EXPECT_EQ(Inner(3, 2, 4), "  1)"); });
  // 99 steps from index 1 reach 100. The further PgDn below must stay there and not wrap to 1.
  keys.Press(keys::kPgDn, 99).Then([] { EXPECT_EQ(Inner(3, 2, 4), "100)"); });
  keys.Press(keys::kPgDn).Then([] {
    EXPECT_EQ(Inner(3, 2, 4), "100)");
    EXPECT_NE(Inner(3, 52, 19).find("1100.00000000"), std::string::npos) << Inner(3, 52, 19);
  });
  keys.Press(keys::kPgUp).Then([] {
    EXPECT_EQ(Inner(3, 2, 4), " 99)");
    EXPECT_NE(Inner(3, 8, 19).find("99.25000000"), std::string::npos) << Inner(3, 8, 19);
  });
  keys.Press(keys::kEsc);
  InitialValueTable();
  EXPECT_TRUE(keys.Done());
  EXPECT_TRUE(FullImage(Sim) == before);
}

TEST_F(InitialValueEditor, ATypedRowIsStoredByEachWayOfFinishing) {
  // The second key after Ctrl-K is given once as a capital and once as a small letter, so both
  // cases are covered.
  const std::vector<std::vector<Key>> endings = {
      {keys::kCtrlEnter}, {keys::kCtrlK, Key{'D', false}}, {keys::kCtrlK, Key{'q', false}}};
  for (const auto& ending : endings) {
    // Starts each pass from the original values; otherwise numbers stored by the previous ending
    // could hide one that stores nothing.
    SetUp();
    keys.Press(keys::kPgDn, 6).Then([] { EXPECT_EQ(Inner(3, 2, 4), "  7)"); });
    // XX is not left with Tab, so its 1e3 is stored only if the ending key itself takes over the
    // field under the cursor.
    keys.Type("2.5").Press(keys::kTab).Type("-1.25").Press(keys::kTab).Type("1e3");
    for (Key k : ending) keys.Press(k);
    InitialValueTable();
    EXPECT_TRUE(keys.Done());
    EXPECT_EQ(Sim.SS(7), 2.5);
    EXPECT_EQ(Sim.DD(7), -1.25);
    EXPECT_EQ(Sim.XX(7), 1000.0);
    // The neighbouring rows keep i + 0.25, which shows that the values went to index 7 alone.
    EXPECT_EQ(Sim.SS(6), 6.25);
    EXPECT_EQ(Sim.SS(8), 8.25);
  }
}

TEST_F(InitialValueEditor, EscDropsOnlyTheFieldBeingEdited) {
  keys.Type("3").Press(keys::kTab).Type("4").Press(keys::kTab).Type("5").Press(keys::kEsc);
  InitialValueTable();
  // Tab had already passed 3 and 4 to the row, and Esc still stores that row. The 5 was being
  // typed when Esc came, so XX keeps 1001.
  EXPECT_EQ(Sim.SS(1), 3.0);
  EXPECT_EQ(Sim.DD(1), 4.0);
  EXPECT_EQ(Sim.XX(1), 1001.0);

  // A field left with PgDn reaches its row, which is stored as the index moves.
  keys.Type("7").Press(keys::kPgDn).Press(keys::kBackTab).Type("8").Press(keys::kEsc);
  InitialValueTable();
  // PgDn stored the 7 in row 1. The 8 was unfinished at Esc, so row 2 keeps both its values.
  EXPECT_EQ(Sim.SS(1), 7.0);
  EXPECT_EQ(Sim.SS(2), 2.25);
  EXPECT_EQ(Sim.XX(2), 1002.0);
}

// Values the 19-column fields cannot show in full (too small for 8 decimals,
// more digits than the field holds) survive the cursor passing through them.
TEST_F(InitialValueEditor, FieldsLeftUntouchedKeepTheirValues) {
  // With 8 decimals this would show as zero, and the 12-digit value below would need 21 columns.
  // Reading such a text back would destroy the number, so a field without typing must not be
  // converted.
  Sim.SS(1) = 1.5E-9;
  Sim.DD(1) = 123456789012.345;
  Sim.XX(1) = -2.0E-12;
  Sim.SS(2) = 0.123456789012;
  const auto before = FullImage(Sim);
  keys.Press(keys::kTab, 2).Press(keys::kDown).Press(keys::kPgDn).Press(keys::kPgUp).Press(keys::kCtrlEnter);
  InitialValueTable();
  // The expected value goes through Real as well, because the stored 6-byte number is a rounding
  // of the double. Values such as 2.5 are exact and need no such step.
  EXPECT_EQ(Sim.SS(1), Real(1.5E-9));
  EXPECT_EQ(Sim.DD(1), Real(123456789012.345));
  EXPECT_EQ(Sim.XX(1), Real(-2.0E-12));
  EXPECT_EQ(Sim.SS(2), Real(0.123456789012));
  EXPECT_TRUE(FullImage(Sim) == before);
}

TEST_F(InitialValueEditor, ATextThatIsNoNumberKeepsTheCursor) {
  // Were "abc" let through, 8 would land in DD and 1.5 in XX.
  keys.Type("abc").Press(keys::kTab).Type("8").Press(keys::kDown).Type("1.5").Press(keys::kCtrlEnter);
  InitialValueTable();
  // The refused Tab leaves the cursor on SS, where typing 8 replaces "abc". Down then moves on to
  // DD for the 1.5, and XX is not reached.
  EXPECT_EQ(Sim.SS(1), 8.0);
  EXPECT_EQ(Sim.DD(1), 1.5);
  EXPECT_EQ(Sim.XX(1), 1001.0);
}

// ---------------------------------------------------------------------------
// Recorded variables

class RecordedVarEditor : public TableEditor {
 protected:
  void SetUp() override {
    TableEditor::SetUp();
    const char* titles[] = {"Plants", "Herbivores", "Carnovores", "Organic", "Environment", "Solar Energy"};
    // Starts at 2 because index 1 is the time column. Index 3, for example, becomes SS(2) with the
    // title "Herbivores".
    for (int i = 2; i <= 7; ++i) {
      Sim.RecordedVars(i).VarKind = 1;
      Sim.RecordedVars(i).VarIndex = static_cast<std::uint16_t>(i - 1);
      Sim.RecordedVars(i).Title = titles[i - 2];
    }
  }
};

void ExpectRecordedHeadings() {
  ExpectFrame(5, 5, 42, 10);
  ExpectTitle(5, 5, 42, " Variables to Record ");
  EXPECT_EQ(Inner(1, 1, 33), "index  Variable   Description    ");
  EXPECT_EQ(Inner(2, 1, 33), "-----  --------   ---------------");
  EXPECT_TRUE(InnerAttr(1, 1, 33, 0x1B) && InnerAttr(2, 1, 33, 0x1B));
  // The fixture fills no entry for index 1, so this row must appear without one.
  EXPECT_EQ(Inner(3, 1, 33), "   1)  TNOW       Simulated Time ");
}

TEST_F(RecordedVarEditor, WithOnlyTheTimeColumnNothingIsEditable) {
  // Both counts leave no index from 2 upwards, so they must give the same closed view.
  for (int n : {0, 1}) {
    SetUp();
    Sim.NumRecorded = static_cast<std::int16_t>(n);
    const auto before = FullImage(Sim);
    keys.Then([] {
      ExpectRecordedHeadings();
      EXPECT_EQ(Inner(4, 1, 19), B(19));
      EXPECT_EQ(Inner(4, 20, 5), "[ESC]");
      EXPECT_TRUE(InnerAttr(4, 20, 5, 0x4F));
      EXPECT_EQ(Inner(4, 25, 5), "exits");
      EXPECT_FALSE(InnerAttr(4, 25, 5, 0x4F));
    });
    keys.Type("a");  // any key closes it
    RecordedVarTable();
    EXPECT_TRUE(keys.Done()) << n;
    EXPECT_TRUE(ScreenRestored()) << n;
    EXPECT_TRUE(FullImage(Sim) == before) << n;
  }
}

TEST_F(RecordedVarEditor, OnlyIndicesTwoToNumRecordedAreReached) {
  // The fixture fills entries up to 7, so index 4 holds valid data and just the count keeps the
  // user from reaching it.
  Sim.NumRecorded = 3;
  keys.Then([] {
    ExpectRecordedHeadings();
    EXPECT_EQ(Inner(4, 2, 4), "  2)");
    EXPECT_EQ(Inner(4, 9, 7), "SS(  1)");
    EXPECT_EQ(Inner(4, 19, 6), "Plants");
    // Protected fields and their prompts, the marker's prompt, editable fields.
    EXPECT_TRUE(InnerAttr(4, 2, 4, 0x17) && InnerAttr(4, 9, 3, 0x17));
    EXPECT_TRUE(InnerAttr(4, 15, 1, 0x1B));
    EXPECT_TRUE(InnerAttr(4, 12, 3, 0x4F) && InnerAttr(4, 19, 15, 0x4F));
  });
  // Index 2 is the lower stop; index 1 stays visible above it but cannot be entered.
  keys.Press(keys::kPgUp).Then([] { EXPECT_EQ(Inner(4, 2, 4), "  2)"); });
  keys.Press(keys::kPgDn).Then([] {
    EXPECT_EQ(Inner(4, 2, 4), "  3)");
    EXPECT_EQ(Inner(4, 9, 7), "SS(  2)");
    EXPECT_EQ(Inner(4, 19, 10), "Herbivores");
  });
  keys.Press(keys::kPgDn).Then([] { EXPECT_EQ(Inner(4, 2, 4), "  3)"); });
  keys.Press(keys::kEsc);
  RecordedVarTable();
  EXPECT_TRUE(keys.Done());
}

TEST_F(RecordedVarEditor, KindFromItsListIndexAndTitleTyped) {
  Sim.NumRecorded = 3;
  // The cursor starts on the kind marker; Esc in the list keeps the kind.
  keys.Press(keys::kEnter).Then([] { ExpectPickList({"DD", "SS", "XX"}, "SS"); }).Press(keys::kEsc);
  // One step down from SS selects XX, kind 2. The screen shows it at once while Sim still holds 1,
  // since the editor works on a copy of the row.
  keys.Press(keys::kEnter).Press(kDownKey).Press(keys::kEnter).Then([] {
    EXPECT_EQ(Inner(4, 9, 7), "XX(  1)");
    EXPECT_EQ(Sim.RecordedVars(2).VarKind, 1) << "stored before the row is left";
  });
  // An index above 100 is refused and keeps the cursor.
  keys.Press(keys::kTab).Type("101").Press(keys::kTab).Type("42").Press(keys::kTab).Type("Growth rate");
  // The cursor keeps its field when the index changes, so this text goes into the title of row 3.
  // The field holds 15 characters and drops the last two of the 17 typed.
  keys.Press(keys::kPgDn).Type("Solar Energy xyzw").Press(keys::kPgUp).Then([] {
    EXPECT_EQ(Inner(4, 9, 7), "XX( 42)");
    EXPECT_EQ(Inner(4, 19, 11), "Growth rate");
  });
  keys.Press(keys::kCtrlEnter);
  RecordedVarTable();
  EXPECT_TRUE(keys.Done());
  EXPECT_EQ(Sim.RecordedVars(2).VarKind, 2);
  EXPECT_EQ(Sim.RecordedVars(2).VarIndex, 42);
  EXPECT_EQ(Sim.RecordedVars(2).Title.str(), "Growth rate");
  EXPECT_EQ(Sim.RecordedVars(3).Title.str(), "Solar Energy xy");
  EXPECT_EQ(Sim.RecordedVars(3).VarIndex, 2);
  // Lies beyond NumRecorded and must stay as the fixture set it.
  EXPECT_EQ(Sim.RecordedVars(4).Title.str(), "Carnovores");
}

// ---------------------------------------------------------------------------
// State events

class StateEventEditor : public TableEditor {};

TEST_F(StateEventEditor, WindowHeadingsAndRowTexts) {
  Sim.NumStateEvents = 2;
  StateEventSpec& a = Sim.StateEvents(1);
  // The two events differ in every choice: direction 2 shows as " + " and 1 as " - ", the
  // tolerances fall into different formats, and one threshold is a constant, the other a variable.
  a.VarKind = 1, a.VarIndex = 3, a.Direction = 2, a.Tolerance = 0.5, a.ThresholdKind = 3;
  a.SetThresholdValue(2.5);
  StateEventSpec& b = Sim.StateEvents(2);
  b.VarKind = 0, b.VarIndex = 100, b.Direction = 1, b.Tolerance = 150, b.ThresholdKind = 1;
  b.SetThresholdIndex(5);
  const auto before = FullImage(Sim);
  keys.Then([] {
    ExpectFrame(5, 5, 76, 10);
    const std::string title = " d(" + kDot + ")/dT threshold crossings ";
    ASSERT_EQ(title.size(), 29u);
    ExpectTitle(5, 5, 76, title);
    EXPECT_EQ(Inner(1, 1, 59), "index  Variable   Direction   Tolerance       Threshold    ");
    EXPECT_EQ(Inner(2, 1, 59), "-----  --------   ---------   -------------   -------------");
    EXPECT_TRUE(InnerAttr(1, 1, 59, 0x1B) && InnerAttr(2, 1, 59, 0x1B));
    EXPECT_EQ(Inner(3, 2, 4), "  1)");
    EXPECT_EQ(Inner(3, 9, 7), "SS(  3)");
    EXPECT_EQ(Inner(3, 22, 3), " + ");
    EXPECT_EQ(Inner(3, 31, 13), "0.500000000  ");
    // The text is padded to the full 19 columns, so a longer threshold shown earlier leaves no
    // characters behind.
    EXPECT_EQ(Inner(3, 47, 19), "2.500000000" + B(8));
    for (auto [col, len] : {std::pair{2, 4}, {9, 3}, {22, 3}, {31, 13}, {47, 19}})
      EXPECT_TRUE(InnerAttr(3, col, len, 0x17)) << "protected text and its prompt at " << col;
    EXPECT_TRUE(InnerAttr(3, 15, 1, 0x1B));
    // The variable's index is the one value typed directly in the row; the others are changed
    // through the markers in front of them.
    EXPECT_TRUE(InnerAttr(3, 12, 3, 0x4F));
    // The markers: the kind marker under the cursor, the others editable.
    EXPECT_TRUE(InnerAttr(3, 8, 1, 0x14));
    EXPECT_TRUE(InnerAttr(3, 18, 1, 0x4F) && InnerAttr(3, 30, 1, 0x4F) && InnerAttr(3, 46, 1, 0x4F));
  });
  keys.Press(keys::kPgDn).Then([] {
    EXPECT_EQ(Inner(3, 2, 4), "  2)");
    EXPECT_EQ(Inner(3, 9, 7), "DD(100)");
    EXPECT_EQ(Inner(3, 22, 3), " - ");
    EXPECT_EQ(Inner(3, 31, 13), "150.00000    ");
    EXPECT_EQ(Inner(3, 47, 19), "SS(  5)" + B(12));
  });
  keys.Press(keys::kPgDn).Then([] { EXPECT_EQ(Inner(3, 2, 4), "  2)"); });
  keys.Press(keys::kEsc);
  StateEventTable();
  EXPECT_TRUE(keys.Done());
  EXPECT_TRUE(ScreenRestored());
  EXPECT_TRUE(FullImage(Sim) == before);
}

TEST_F(StateEventEditor, WithNoEventsIndexOneIsStillEdited) {
  keys.Then([] { EXPECT_EQ(Inner(3, 2, 4), "  1)"); });
  keys.Press(keys::kPgDn).Then([] { EXPECT_EQ(Inner(3, 2, 4), "  1)"); });
  keys.Press(keys::kPgUp).Then([] { EXPECT_EQ(Inner(3, 2, 4), "  1)"); });
  keys.Press(keys::kTab).Type("7").Press(keys::kCtrlEnter);
  StateEventTable();
  EXPECT_TRUE(keys.Done());
  // The row is stored although the count is 0, and editing it does not raise the count.
  EXPECT_EQ(Sim.StateEvents(1).VarIndex, 7);
  EXPECT_EQ(Sim.NumStateEvents, 0);
}

TEST_F(StateEventEditor, MarkersOpenTheirListsAndWindows) {
  Sim.NumStateEvents = 1;
  // The code has no field in the window. It survives only if the editor stores the row with the
  // parts it does not show.
  Sim.StateEvents(1).EventCode = 77;
  // Kind: DD or SS only.
  keys.Press(keys::kEnter).Then([] { ExpectPickList({"DD", "SS"}, "DD"); });
  keys.Press(kDownKey).Press(keys::kEnter).Then([] { EXPECT_EQ(Inner(3, 9, 2), "SS"); });
  keys.Press(keys::kTab).Type("3");
  // Direction; Esc in the list changes nothing.
  keys.Press(keys::kTab).Press(keys::kEnter).Press(keys::kEsc).Then([] { EXPECT_EQ(Inner(3, 22, 3), "+/-"); });
  // The order of the entries gives the stored code: 0 for "+/-", 1 for " - ", 2 for " + ". Two
  // steps down therefore store 2.
  keys.Press(keys::kEnter).Then([] { ExpectPickList({"+/-", " - ", " + "}, "+/-"); });
  keys.Press(kDownKey, 2).Press(keys::kEnter).Then([] { EXPECT_EQ(Inner(3, 22, 3), " + "); });
  // Tolerance through its own window.
  keys.Press(keys::kTab).Press(keys::kEnter).Then([] {
    // The prompt window opens over the editor with its title also on row 5. The 80 is a loose
    // right limit, not the window's width.
    ExpectTitle(5, 5, 80, " Threshold Tolerance ");
    EXPECT_EQ(ScreenText(6, 6, 7), "value: ");
  });
  keys.Type("0.5").Press(keys::kEnter).Then([] { EXPECT_EQ(Inner(3, 31, 13), "0.500000000  "); });
  // A constant threshold.
  keys.Press(keys::kTab).Press(keys::kEnter).Then([] { ExpectPickList({"DD", "SS", "XX", "C="}, "DD"); });
  // Three steps down from DD reach "C=", kind 3, which asks for a value instead of an index.
  keys.Press(kDownKey, 3).Press(keys::kEnter).Then([] {
    ExpectTitle(5, 5, 80, " Constant ");
    EXPECT_EQ(ScreenText(6, 6, 7), "value: ");
  });
  keys.Type("-2.5").Press(keys::kEnter).Then([] {
    EXPECT_EQ(Inner(3, 47, 19), "-2.500000000" + B(7));
    // Nothing reaches SimCommon before the row is left.
    EXPECT_EQ(Sim.StateEvents(1).Direction, 0);
    EXPECT_EQ(Sim.StateEvents(1).ThresholdKind, 0);
  });
  keys.Press(keys::kCtrlEnter);
  StateEventTable();
  EXPECT_TRUE(keys.Done());
  const StateEventSpec& e = Sim.StateEvents(1);
  // Untouched by the edits, so the whole record made the trip to the editor and back.
  EXPECT_EQ(e.EventCode, 77);
  EXPECT_EQ(e.VarKind, 1);
  EXPECT_EQ(e.VarIndex, 3);
  EXPECT_EQ(e.Direction, 2);
  EXPECT_EQ(e.Tolerance, 0.5);
  EXPECT_EQ(e.ThresholdKind, 3);
  EXPECT_EQ(e.ThresholdValue(), -2.5);
}

TEST_F(StateEventEditor, AVariableThresholdTakesItsIndexInAWindowOfItsKind) {
  const char* names[] = {"DD", "SS", "XX"};
  for (int kind = 0; kind <= 2; ++kind) {
    SetUp();
    Sim.NumStateEvents = 1;
    // Starting from a constant makes each pass change the kind, so the index has to replace the
    // bytes of 2.5.
    Sim.StateEvents(1).ThresholdKind = 3;
    Sim.StateEvents(1).SetThresholdValue(2.5);
    const std::string title = std::string(" ") + names[kind] + "(n) ";
    // Four Tabs lead from the kind marker past the index, direction and tolerance to the threshold
    // marker.
    keys.Press(keys::kTab, 4).Press(keys::kEnter).Then([] { ExpectPickList({"DD", "SS", "XX", "C="}, "C="); });
    // The list opens on "C=", entry 3, so 3 - kind steps up reach the wanted one: three for DD,
    // one for XX. The captured names stay valid because the editor runs within the same pass.
    keys.Press(keys::kUp, 3 - kind).Press(keys::kEnter).Then([&] {
      ExpectTitle(5, 5, 80, title);
      EXPECT_EQ(ScreenText(6, 6, 4), "n = ");
    });
    // 101 is beyond the 100 elements, so the window stays open and takes 5 instead.
    keys.Type("101").Press(keys::kEnter).Type("5").Press(keys::kEnter).Then([&] {
      EXPECT_EQ(Inner(3, 47, 7), std::string(names[kind]) + "(  5)");
    });
    keys.Press(keys::kEsc);  // leaves as Ctrl-Enter does: the row is stored
    StateEventTable();
    EXPECT_TRUE(keys.Done()) << kind;
    EXPECT_EQ(Sim.StateEvents(1).ThresholdKind, kind);
    EXPECT_EQ(Sim.StateEvents(1).ThresholdIndex(), 5) << kind;
  }
}

TEST_F(StateEventEditor, EscapingTheConstantWindowKeepsTheBytesAsTheConstant) {
  Sim.NumStateEvents = 1;
  Sim.StateEvents(1).ThresholdKind = 1;
  Sim.StateEvents(1).SetThresholdIndex(7);  // 07 00 00 00 00 00: 2^(7-129) as a constant
  // Two steps down from SS reach "C=". Choosing it changes the kind even though the window for its
  // value is then left with Esc.
  keys.Press(keys::kTab, 4).Press(keys::kEnter).Press(kDownKey, 2).Press(keys::kEnter);
  keys.Then([] { ExpectTitle(5, 5, 80, " Constant "); }).Press(keys::kEsc);
  keys.Then([] { EXPECT_EQ(Inner(3, 47, 16), "1.8807909613E-37"); }).Press(keys::kCtrlEnter);
  StateEventTable();
  EXPECT_TRUE(keys.Done());
  const StateEventSpec& e = Sim.StateEvents(1);
  EXPECT_EQ(e.ThresholdKind, 3);
  // Checked as bytes as well as by value, since the index 7 must come through unconverted and
  // merely be read in another way.
  EXPECT_EQ(e.Threshold, (Real48Bytes{7, 0, 0, 0, 0, 0}));
  EXPECT_EQ(e.ThresholdValue(), std::ldexp(1.0, -122));
}

TEST_F(StateEventEditor, RowsMoveWithPgDnAndPgUp) {
  Sim.NumStateEvents = 3;
  // Indices 10, 20 and 30 identify the rows by the number on the screen.
  for (int i = 1; i <= 3; ++i) Sim.StateEvents(i).VarIndex = static_cast<std::uint16_t>(10 * i);
  keys.Press(keys::kTab).Type("11").Press(keys::kPgDn).Then([] { EXPECT_EQ(Inner(3, 12, 3), " 20"); });
  // The 33 is still being typed when PgUp comes, which must store it in row 3. Passing row 2 on
  // the way back leaves its 20 alone, and row 1 shows the 11 stored earlier.
  keys.Press(keys::kPgDn).Type("33").Press(keys::kPgUp, 2).Then([] { EXPECT_EQ(Inner(3, 12, 3), " 11"); });
  keys.Press(keys::kEsc);
  StateEventTable();
  EXPECT_EQ(Sim.StateEvents(1).VarIndex, 11);
  EXPECT_EQ(Sim.StateEvents(2).VarIndex, 20);
  EXPECT_EQ(Sim.StateEvents(3).VarIndex, 33);
}

}  // namespace
}  // namespace velk
