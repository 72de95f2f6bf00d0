// The set-up screens without a terminal: the menu's item texts, the code
// page, the prompt windows, pick lists, the about box and the pull-down menu,
// driven by scripted keys while the screen grid is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/cp437.hpp"
#include "program/reset.hpp"
#include "sim/field_table.hpp"
#include "report_fixture.hpp"
#include "ui/menu.hpp"
#include "ui/prompts.hpp"
#include "ui/screen.hpp"
#include "ui/setup_menu.hpp"
#include "ui/window.hpp"

namespace velk {
namespace {

using report_test::B;

// ---------------------------------------------------------------------------
// Item texts

struct ItemCase {
  int key;
  // Written without the blank that stands before each text on screen. The run of dots, nines, x's
  // or "Yes" marks the columns the value takes over.
  const char* entry;  // the entry's text in the menu tree
  std::string shown;  // what the menu shows for it
};

// The expected texts rest on the values the set-up leaves in the shared Sim record and file names,
// so a changed project default has to be changed in the first test's table as well.
class MenuItemTextTest : public report_test::ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    StartRun();  // project defaults and the run initialisation
  }
  // Adds the leading blank that the menu text carries, so {13, "Report file:.............."} is
  // passed on as " Report file:.............." and comes back as " Report file:ECO.RPT".
  static std::string Shown(const ItemCase& c) { return MenuItemText(c.key, std::string(" ") + c.entry); }
};

// The menu key of the entry that shows a set-up field.
int FieldKey(const char* name) { return static_cast<int>(MenuKeyOf(*FindField(name))); }

// A value takes the columns of its placeholder. Reals fill the 13 columns of 999999.999999, so
// 1E+20 brings its own leading blank; counts are right-aligned in the three columns of 999, so 0
// shows as two blanks and "0". A blank after the placeholder, as in "999 " or "xxxx ", is dropped
// from the result.
TEST_F(MenuItemTextTest, ProjectDefaultsReplaceThePlaceholders) {
  const ItemCase cases[] = {
      {FieldKey("UserName"), "User name: ...............", " User name: ---NAME---"},
      {FieldKey("ProjectTitle"), "Title:     ...............", " Title:" + B(5) + "PROJECT/NO"},
      {FieldKey("EchoInput"), "Echo input:       Yes", " Echo input:" + B(7) + "YES"},
      {FieldKey("PrintSummary"), "Print Summary:    Yes", " Print Summary:" + B(4) + "YES"},
      {FieldKey("RunSimulation"), "Run simulation:   Yes", " Run simulation:" + B(3) + "YES"},
      {FieldKey("Reinitialize"), "Reinitialize:     Yes", " Reinitialize:" + B(5) + "YES"},
      {13, "Report file:..............", " Report file:ECO.RPT"},
      {14, "Data file:  ..............", " Data file:" + B(2) + "ECO.DAT"},
      {FieldKey("StartTime"), "Start time:     999999.999999", " Start time:" + B(5) + "0.00000000000"},
      {FieldKey("EndTime"), "End time:       999999.999999", " End time:" + B(7) + " 1.000000E+20"},
      {FieldKey("NextStep"), "1st time step:  999999.999999", " 1st time step:" + B(2) + "0.05000000000"},
      {FieldKey("MinStep"), "Min. time step: 999999.999999", " Min. time step: " + B(1) + "1.000000E+18"},
      {FieldKey("MaxStep"), "Max. time step: 999999.999999", " Max. time step: " + B(1) + "1.000000E+20"},
      {FieldKey("RecordDelta"), "Recording delta:999999.999999", " Recording delta: 1.000000E+20"},
      {FieldKey("AbsError"), "Absolute error: 999999.999999", " Absolute error: 0.00001000000"},
      {FieldKey("RelError"), "Relative error: 999999.999999", " Relative error: 0.00001000000"},
      {FieldKey("NumDD"), "No. of d()/dt equations: 999", " No. of d()/dt equations: " + B(2) + "0"},
      {FieldKey("NumSS"), "No. of state equations:  999", " No. of state equations:  " + B(2) + "0"},
      {FieldKey("NumRecorded"), "No. of recorded variables: 999", " No. of recorded variables: " + B(2) + "0"},
      {FieldKey("RecordAtEvents"), "Save values @ event times: Yes", " Save values @ event times: YES"},
      {FieldKey("NumStateEvents"), "No. of state events: 999", " No. of state events: " + B(2) + "0"},
      {FieldKey("PrintStateRelease"), "Print message at state event release: Yes", " Print message at state event release: YES"},
      {FieldKey("NumAttributes"), "No. of attributes per calendar event:   999 ", " No. of attributes per calendar event:" + B(5) + "0"},
      {FieldKey("SecondaryPriority"), "Simultaneous event priority ranking:   xxxx ", " Simultaneous event priority ranking:" + B(3) + "FIFO"},
      {FieldKey("PrintDiscreteRelease"), "Print message at discrete event release: Yes", " Print message at discrete event release: YES"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(c), c.shown) << "key " << c.key;
}

// The key alone decides whether a text is rewritten: the same words come back unchanged for each
// of these keys, whatever the text says.
TEST_F(MenuItemTextTest, OtherKeysKeepTheirText) {
  for (const int key : {1, 2, 3, 5, 6, 26, 30, 34, 39, 101, 108})
    EXPECT_EQ(MenuItemText(key, " Edit record variables"), " Edit record variables") << "key " << key;
}

TEST_F(MenuItemTextTest, ShowsEditedValues) {
  // Fifteen letters, the full width of the dots in the entry. A shorter name, such as ---NAME---,
  // is shown without blanks after it.
  Sim.UserName = "ABCDEFGHIJKLMNO";
  Sim.EchoInput = false;
  Sim.Reinitialize = false;
  // The largest value of the table in FormatMenuReal's test that still gets six decimals; it fills
  // the 13 columns exactly.
  Sim.EndTime = 999999;
  Sim.AbsError = 0.0001;
  Sim.NumDD = 100;
  Sim.NumRecorded = 50;
  Sim.NumAttributes = 12;
  // Priorities count from 0 in the order of the pick list (FIFO, LIFO, LEF, HEF), so 3 shows as
  // HEF, padded to the four columns of the placeholder.
  Sim.SecondaryPriority = 3;
  Sim.PrintDiscreteRelease = false;
  const ItemCase cases[] = {
      {FieldKey("UserName"), "User name: ...............", " User name: ABCDEFGHIJKLMNO"},
      {FieldKey("EchoInput"), "Echo input:       Yes", " Echo input:" + B(7) + "NO "},
      {FieldKey("Reinitialize"), "Reinitialize:     Yes", " Reinitialize:" + B(5) + "NO "},
      {FieldKey("EndTime"), "End time:       999999.999999", " End time:" + B(7) + "999999.000000"},
      {FieldKey("AbsError"), "Absolute error: 999999.999999", " Absolute error: 0.00010000000"},
      {FieldKey("NumDD"), "No. of d()/dt equations: 999", " No. of d()/dt equations: 100"},
      {FieldKey("NumRecorded"), "No. of recorded variables: 999", " No. of recorded variables:  50"},
      {FieldKey("NumAttributes"), "No. of attributes per calendar event:   999 ", " No. of attributes per calendar event:" + B(4) + "12"},
      {FieldKey("SecondaryPriority"), "Simultaneous event priority ranking:   xxxx ", " Simultaneous event priority ranking:" + B(3) + "HEF "},
      {FieldKey("PrintDiscreteRelease"), "Print message at discrete event release: Yes", " Print message at discrete event release: NO "},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(c), c.shown) << "key " << c.key;
}

// What is shown is the part after the last backslash, slash or colon. In "runs/sub\x:trial.rpt"
// all three occur and the colon comes last, leaving trial.rpt; a name that ends in a separator
// leaves nothing.
TEST_F(MenuItemTextTest, FileNamesShowWithoutDriveAndDirectory) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"C:\\VELK\\RUNS\\TRIAL.RPT", "TRIAL.RPT"},
      {"A:TRIAL.RPT", "TRIAL.RPT"},
      {"/home/user/runs/trial.rpt", "trial.rpt"},
      {"runs/sub\\x:trial.rpt", "trial.rpt"},
      {"TRIAL.RPT", "TRIAL.RPT"},
      {"C:\\VELK\\", ""},
  };
  for (const auto& c : cases) {
    RprtFileName = c.name;
    DataFileName = c.name;
    EXPECT_EQ(MenuItemText(13, " Report file:.............."), std::string(" Report file:") + c.shown) << c.name;
    // The two blanks before the dots belong to the entry's text and stay, also when the name shown
    // is empty.
    EXPECT_EQ(MenuItemText(14, " Data file:  .............."), std::string(" Data file:  ") + c.shown) << c.name;
  }
  // A name of the full 79 characters is kept whole in the field.
  const std::string longName = "C:\\" + std::string(66, 'D') + "\\LONGNAME.RPT";
  // 3 for the drive and root, 66 for the directory and 13 for the backslash and LONGNAME.RPT make
  // 82; dropping the first 3 leaves the 79 characters the field can hold.
  ASSERT_EQ(longName.size(), 82u);
  RprtFileName = longName.substr(3);
  EXPECT_EQ(RprtFileName.size(), 79);
  EXPECT_EQ(MenuItemText(13, " Report file:.............."), " Report file:LONGNAME.RPT");
}

// The form changes at 0.1 and between 999999 and 1000000, and the table stands on both sides of
// each limit. The result is 13 columns wide, except that -2.5 needs 14: its sign puts it below
// 0.1, and eleven decimals leave no room for the minus.
TEST(FormatMenuReal, ChoosesElevenDecimalsSixDecimalsOrScientific) {
  const struct {
    double x;
    std::string text;
  } cases[] = {
      {0.05, "0.05000000000"},
      {0, "0.00000000000"},
      {0.0001, "0.00010000000"},
      {-2.5, "-2.50000000000"},  // below 0.1: eleven decimals, widened
      {0.1, B(5) + "0.100000"},
      {100, B(3) + "100.000000"},
      {999999, "999999.000000"},
      {1000000, " 1.000000E+06"},
      {1.0E20, " 1.000000E+20"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatMenuReal(c.x), c.text) << c.x;
}

// ---------------------------------------------------------------------------
// Code page 437

TEST(Cp437, BoxDrawingShadesAndArrows) {
  const struct {
    std::uint8_t byte;
    char32_t ch;
  } cases[] = {{0xB0, U'░'}, {0xDA, U'┌'}, {0xC0, U'└'}, {0xBF, U'┐'}, {0xD9, U'┘'}, {0xC4, U'─'},
               {0xB3, U'│'}, {0xF9, U'∙'}, {0x1A, U'→'}, {0x1B, U'←'}, {0x41, U'A'}, {0x20, U' '}};
  for (const auto& c : cases) {
    // The byte goes to the message as an int, since a stream would print a std::uint8_t as a
    // character.
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.ch) << int(c.byte);
    EXPECT_EQ(UnicodeToCp437(c.ch), c.byte) << int(c.byte);
  }
  EXPECT_EQ(Cp437ToUtf8("\x1AV\xB0"), "→V░");
}

// From byte 1: byte 0 is NUL, which no key gives.
TEST(Cp437, EveryByteWithACharacterOfItsOwnComesBack) {
  for (int b = 1; b < 256; ++b) {
    const char32_t c = Cp437ToUnicode(static_cast<std::uint8_t>(b));
    // Counts the bytes that give the same character, the byte itself included, so 1 means that no
    // other byte shares it. A shared character can lead back to just one of its bytes, so the way
    // back is not asked of those.
    int sharing = 0;
    for (int o = 0; o < 256; ++o) sharing += Cp437ToUnicode(static_cast<std::uint8_t>(o)) == c;
    if (sharing == 1) {
      EXPECT_EQ(UnicodeToCp437(c), b) << "byte " << b;
    }
  }
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
  // Some of these would yield a byte if the code point were cut to its low eight bits: U+2028
  // would become 0x28, a parenthesis, and U+0100 would become 0x00. They must give no value
  // instead.
  for (const char32_t c : {U'€', U'ø', U'Ā', U'中', U'\u2028'}) EXPECT_FALSE(UnicodeToCp437(c).has_value());
}

// UTF-8 from outside (the terminal, the command line, names on disk) comes in
// as the CP437 bytes of its characters, and goes out again as it came.
TEST(Cp437, Utf8ComesInAsTheBytesOfItsCharacters) {
  // No byte is passed over here, unlike in the test of single characters: two bytes with the same
  // character would give the same UTF-8, and one of them would fail to come back.
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const Cp437Text back = Utf8ToCp437(Cp437ToUtf8(byte));
    EXPECT_TRUE(back.ok()) << "byte " << b << ": " << back.error;
    EXPECT_EQ(back.text, byte) << "byte " << b;
  }
  const struct {
    std::string utf8, cp437, error;
    // Tells the two kinds of failure apart. It stays true for well-formed UTF-8 with a character
    // that is refused, and is false when the bytes are not UTF-8. The message then counts bytes
    // from 1 and names the first byte of the bad sequence: byte 3, 0xE6, for "ab\xE6\x97".
    bool utf8Bytes = true;
  } cases[] = {
      {"", "", ""},
      {"t\u00e9", "t\x82", ""},
      {"\u263a\u2302", "\x01\x7F", ""},  // the graphics of the control bytes
      {"\u00b0C \u00b1\u00bd", "\xF8" "C \xF1\xAB", ""},
      {"t\u00e9\u65e5", "", "U+65E5 is not a character of code page 437"},
      {"\U0001D11E", "", "U+1D11E is not a character of code page 437"},
      {"a\rb", "", "U+000D is a control character"},
      {"\x7F", "", "U+007F is a control character"},
      {std::string("\0", 1), "", "U+0000 is a control character"},
      {"\x80", "", "not UTF-8 at byte 1 (0x80)", false},           // a continuation byte alone
      {"ab\xE6\x97", "", "not UTF-8 at byte 3 (0xE6)", false},      // cut short
      {"\xC0\x80", "", "not UTF-8 at byte 1 (0xC0)", false},        // a longer form of U+0000
      {"\xE0\x80\xAF", "", "not UTF-8 at byte 1 (0xE0)", false},    // a longer form of '/'
      {"a\xED\xA0\x80", "", "not UTF-8 at byte 2 (0xED)", false},   // a surrogate
      {"\xF4\x90\x80\x80", "", "not UTF-8 at byte 1 (0xF4)", false},  // beyond U+10FFFF
      {"\xE9t\xE9", "", "not UTF-8 at byte 1 (0xE9)", false},       // Latin-1
  };
  for (const auto& c : cases) {
    const Cp437Text r = Utf8ToCp437(c.utf8);
    EXPECT_EQ(r.text, c.cp437) << c.utf8;
    EXPECT_EQ(r.error, c.error) << c.utf8;
    EXPECT_EQ(r.utf8, c.utf8Bytes) << c.utf8;
  }
}

// A name on disk is shown in CP437 whatever it holds: a '?' for each
// character CP437 lacks, each control character and each byte that is not
// UTF-8, so that what is shown stays one cell a character.
TEST(Cp437, Utf8IsShownWithAQuestionMarkForWhatCp437Lacks) {
  // Characters and stray bytes count differently: U+65E5 and U+672C take three bytes each but give
  // one '?' apiece, while the two bytes of the sequence cut short in "ab\xE6\x97" give one '?'
  // each.
  const struct {
    std::string utf8, shown;
  } cases[] = {
      {"t\u00e9.CFG", "t\x82.CFG"}, {"\u65e5\u672c.CFG", "??.CFG"}, {"a\x1B[2J\n", "a?[2J?"},
      {"\xE9t\xE9", "?t?"},         {"ab\xE6\x97", "ab??"},        {"\u263a", "\x01"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ShownInCp437(c.utf8), c.shown) << c.utf8;
}

// ---------------------------------------------------------------------------
// Screens driven by scripted keys

using Grid = std::vector<Cell>;

// Copies the grid row by row. Rows and columns count from 1 on the screen and the vector from 0,
// so cell (r, c) lands at (r - 1) * kScreenCols + (c - 1); TextAt, AttrAt and CharAt rely on this
// order.
Grid Snapshot() {
  Grid g;
  const Screen& scr = Screen::Get();
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) g.push_back(scr.At(r, c));
  return g;
}

// The keys of one scripted session; at every key read it keeps the screen as
// it stood then.
class ScriptedKeys : public KeySource {
 public:
  // The picture is taken before the key is handed out, so shot i shows the screen that key i
  // found, and what key i did appears in shot i + 1. The effect of the last key is in no shot and
  // has to be read from the screen itself.
  Key Next() override {
    shots.push_back(Snapshot());
    // A dialog that goes on asking after the script has run out would otherwise loop for good; the
    // exception ends the test with a reason.
    if (next_ >= keys.size()) throw std::runtime_error("the screen asked for more keys than the script holds");
    return keys[next_++];
  }
  std::vector<Key> keys;
  // Runs on through all the dialogs of one test, so an index counts the keys of the earlier calls
  // too.
  std::vector<Grid> shots;
  bool AllUsed() const { return next_ == keys.size(); }

 private:
  std::size_t next_ = 0;
};

// A grid's text from (row, col), n cells.
std::string TextAt(const Grid& g, int row, int col, int n) {
  std::string s;
  // The cell's byte is taken as it stands, without conversion to UTF-8, so expected strings are
  // written in code page 437, as in "\x1A" for an arrow.
  for (int c = col; c < col + n; ++c) s += static_cast<char>(g[(row - 1) * kScreenCols + (c - 1)].ch);
  return s;
}
std::uint8_t AttrAt(const Grid& g, int row, int col) { return g[(row - 1) * kScreenCols + (col - 1)].attr; }
std::uint8_t CharAt(const Grid& g, int row, int col) { return g[(row - 1) * kScreenCols + (col - 1)].ch; }

// Keys are queued first, then the dialog is called and runs through them without waiting, and last
// the shots are examined. Several dialogs may share one queue, in which case the order of the
// calls must match the order in which their keys were queued.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    // A backdrop that every window must give back when it closes.
    Screen& scr = Screen::Get();
    // A shade instead of blanks, so that a cell a window failed to give back differs from an empty
    // one. The line of text below adds other characters and another attribute to what must be
    // restored.
    scr.Fill(1, 1, kScreenRows, kScreenCols, 0xB0, 0x70);
    scr.Put(24, 1, "under the windows", 0x07);
    // Has to come after the backdrop is drawn and before a window opens, as ExpectRestored
    // compares with this picture.
    before_ = Snapshot();
    scr.SetKeySource(&keys_);
  }
  void TearDown() override {
    ResetAll();
    // Together with the exception in Next this fixes the number of keys a dialog takes: one that
    // returns early fails here even if its result was right.
    EXPECT_TRUE(keys_.AllUsed()) << "keys left over";
  }
  void Press(std::initializer_list<Key> ks) { keys_.keys.insert(keys_.keys.end(), ks); }
  void Type(const std::string& text) {
    // Going through unsigned char keeps bytes from 0x80 up positive where char is signed.
    for (const unsigned char ch : text) keys_.keys.push_back(Key{ch, false});
  }
  const Grid& Shot(std::size_t i) const { return keys_.shots.at(i); }
  const Grid& FirstShot() const { return Shot(0); }
  const Grid& LastShot() const { return keys_.shots.back(); }
  // Takes a new picture, because the last shot still shows the window as it was before its closing
  // key.
  void ExpectRestored() const { EXPECT_TRUE(Snapshot() == before_) << "the screen beneath was not restored"; }

  ScriptedKeys keys_;
  Grid before_;
};

// Prompt windows open with the upper-left corner at (5, 5): the inner row is
// screen row 6 and inner column 1 is screen column 6.
constexpr int kRow = 5, kCol = 5, kInnerRow = 6, kInnerCol = 6;

TEST_F(ScreenTest, AskRealRefusesOutOfRangeAndEscapeKeepsTheOldValue) {
  // Seven characters make shots 0 to 6, the Enter finds shot 7 and the Esc shot 8, which is why
  // the refusal is looked for in Shot(8). The first character typed replaces the value the field
  // started with.
  Type("1000000");
  Press({keys::kEnter, keys::kEsc});
  // The bell is the character \a on standard output, so the capture has to start before the dialog
  // runs.
  testing::internal::CaptureStdout();
  const double v = AskReal(kRow, kCol, 0, 999999, 2.0, "", "");
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(v, 2.0);
  EXPECT_NE(console.find('\a'), std::string::npos) << "no bell";
  // The window: corners (5, 5) and (5 + 16 + 2, 7); the field starts from
  // the value fixed in 14 columns with 6 decimals.
  EXPECT_EQ(CharAt(FirstShot(), 5, 5), 0xDA);
  EXPECT_EQ(CharAt(FirstShot(), 7, 23), 0xD9);
  EXPECT_EQ(TextAt(FirstShot(), kInnerRow, kInnerCol, 14), B(6) + "2.000000");
  // After the refused Enter: the message in the edit colours.
  const Grid& refused = Shot(8);
  // The message is 14 characters long and covers the whole field.
  EXPECT_EQ(TextAt(refused, kInnerRow, kInnerCol, 14), "Invalid number");
  for (int c = kInnerCol; c < kInnerCol + 14; ++c) EXPECT_EQ(AttrAt(refused, kInnerRow, c), 0x14) << c;
  ExpectRestored();
}

TEST_F(ScreenTest, AskRealEditsTheRefusedTextAgain) {
  Type("1000000");
  // Backspace takes the last 0 off the refused 1000000 and leaves 100000, which is in range. The
  // message has therefore covered the typed text without replacing it.
  Press({keys::kEnter, keys::kBackspace, keys::kEnter});
  testing::internal::CaptureStdout();
  EXPECT_EQ(AskReal(kRow, kCol, 0, 999999, 2.0, "", ""), 100000.0);
  testing::internal::GetCapturedStdout();
}

TEST_F(ScreenTest, AskRealAcceptsInRangeAndEveryNumberWhenTheBoundsAreEqual) {
  const struct {
    // Equal bounds switch the range check off: with 0 and 0 both -5e3 and 1e30 are taken.
    // Otherwise the bounds themselves are allowed, as 999999 and 1 show.
    double low, high;
    std::string typed;
    double value;
  } cases[] = {
      {0, 999999, "999999", 999999},
      {0, 1, "0.0001  ", 0.0001},  // trailing blanks are ignored
      {0, 1, "1", 1},
      {0, 0, "-5e3", -5000},
      {0, 0, "1e30", 1e30},
  };
  for (const auto& c : cases) {
    Type(c.typed);
    Press({keys::kEnter});
    // The expected number goes through Real as well, so that both sides carry the same rounding.
    // The current value 7 is none of the expected ones, so a dialog that merely kept it would
    // fail.
    EXPECT_EQ(AskReal(kRow, kCol, c.low, c.high, 7, "", ""), Real(c.value).value()) << c.typed;
  }
}

TEST_F(ScreenTest, AskRealRefusesTextThatIsNoNumberAndNumbersOutOfRange) {
  // The keys of all six dialogs are queued before the first one opens, so the loop that calls
  // AskReal must use the same texts in the same order.
  for (const char* typed : {"1.5", "-0.1", "abc", "1..2", "0x10", "inf"}) {
    Type(typed);
    Press({keys::kEnter, keys::kEsc});
  }
  testing::internal::CaptureStdout();
  for (const char* typed : {"1.5", "-0.1", "abc", "1..2", "0x10", "inf"})
    EXPECT_EQ(AskReal(kRow, kCol, 0, 1, 0.5, "", ""), 0.5) << typed;
  const std::string console = testing::internal::GetCapturedStdout();
  // One bell for each refused Enter and none for the Esc that follows it.
  EXPECT_EQ(std::count(console.begin(), console.end(), '\a'), 6);
}

// Fixed decimals serve from 0.00001 to 999999 in this table; zero, negative numbers and those
// beyond either end go to scientific form. This differs from FormatMenuReal, which shows 0 and
// -2.5 with fixed decimals.
TEST(AskRealText, SixDecimalsOrScientificInFourteenColumns) {
  const struct {
    double x;
    std::string text;
  } cases[] = {
      {2, B(6) + "2.000000"},   {999999, " 999999.000000"},  {0.00001, B(6) + "0.000010"},
      {0, " 0.0000000E+00"},    {1e20, " 1.0000000E+20"},    {1000000, " 1.0000000E+06"},
      {-1, "-1.0000000E+00"},   {0.000001, " 1.0000000E-06"},
  };
  for (const auto& c : cases) EXPECT_EQ(AskRealText(c.x), c.text) << c.x;
}

// The arguments are the prompt's length, the window's column and then the field's length or the
// high bound. The wanted width is prompt plus field plus 2. When that and the column come to more
// than 78, the width becomes 76 less the column, which is 71 at column 5.
TEST(PromptWidths, FollowThePromptTheColumnAndTheField) {
  // AskString: the visible part of the field is w - p - 2.
  EXPECT_EQ(AskStringWidth(0, 5, 79) - 2, 69);
  EXPECT_EQ(AskStringWidth(0, 5, 66) - 2, 66);
  EXPECT_EQ(AskStringWidth(0, 5, 15), 17);
  EXPECT_EQ(AskStringWidth(10, 5, 60), 72);  // 10 + 5 + 60 + 2 = 77 fits
  EXPECT_EQ(AskStringWidth(12, 5, 60), 71);  // 79 does not: 76 - 5
  // The number's field is 14 columns, so 0 + 14 + 2 = 16. A prompt of 57 gives 73, and 73 + 5 = 78
  // still fits; a prompt of 58 reaches 79 and falls back to 71.
  EXPECT_EQ(AskRealWidth(0, 5), 16);
  EXPECT_EQ(AskRealWidth(57, 5), 73);
  EXPECT_EQ(AskRealWidth(58, 5), 71);
  // The width is not simply the number of digits: 10, 100 and 1000 get as many columns as they
  // have digits, but 9 gets 2 and 50 gets 3, one more than they need.
  for (const auto& [high, d] : std::vector<std::pair<long, int>>{{100, 3}, {50, 3}, {10, 2}, {9, 2}, {1, 1}, {0, 1}, {1000, 4}})
    EXPECT_EQ(IntegerFieldWidth(high), d) << high;
  EXPECT_EQ(AskIntegerWidth(0, 5, 100), 5);
  EXPECT_EQ(AskIntegerWidth(70, 5, 100), 71);
  // The prompt of 7 plus the three columns of the bracketed answer.
  EXPECT_EQ(AskYesNoWidth(7, 5), 10);
  EXPECT_EQ(AskYesNoWidth(71, 5), 71);
}

// After the refused 51 the next digits start a new text; were they added to the old one, the field
// would hold 5150 and not 50. The bound itself is accepted.
TEST_F(ScreenTest, AskIntegerRefusesAboveTheHighBoundWithTheBell) {
  Type("51");
  Press({keys::kEnter});
  Type("50");
  Press({keys::kEnter});
  Type("51");
  Press({keys::kEnter, keys::kEsc});
  testing::internal::CaptureStdout();
  EXPECT_EQ(AskInteger(kRow, kCol, 0, 50, 7, "", ""), 50);
  EXPECT_EQ(AskInteger(kRow, kCol, 0, 50, 7, "", ""), 7);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(console.begin(), console.end(), '\a'), 2);
  // Field 3 wide after the empty prompt, window to column 5 + 5 + 2.
  EXPECT_EQ(TextAt(FirstShot(), kInnerRow, kInnerCol, 3), "7  ");
  EXPECT_EQ(AttrAt(FirstShot(), kInnerRow, kInnerCol + 2), 0x14);
  EXPECT_NE(AttrAt(FirstShot(), kInnerRow, kInnerCol + 3), 0x14);
  EXPECT_EQ(CharAt(FirstShot(), 5, 12), 0xBF);
  ExpectRestored();
}

TEST_F(ScreenTest, AskIntegerRangeZeroToHundred) {
  Type("101");
  Press({keys::kEnter});
  Type("100");
  Press({keys::kEnter});
  testing::internal::CaptureStdout();
  EXPECT_EQ(AskInteger(kRow, kCol, 0, 100, 5, "", ""), 100);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(console.begin(), console.end(), '\a'), 1);
}

TEST_F(ScreenTest, AskYesNoTakesEitherCaseAndEnterOrEscapeKeep) {
  const struct {
    bool current;
    Key key;
    bool result;
  } cases[] = {
      {false, Key{'y', false}, true}, {false, Key{'Y', false}, true}, {true, Key{'n', false}, false},
      {true, Key{'N', false}, false}, {true, keys::kEnter, true},     {false, keys::kEnter, false},
      {true, keys::kEsc, true},       {false, keys::kEsc, false},
  };
  for (const auto& c : cases) {
    // Each dialog takes two keys, so dialog i begins at shot 2 * i. If x were accepted, the dialog
    // would end one key early and the leftover key would upset the ones after it.
    Press({Key{'x', false}, c.key});  // a key outside the set is ignored
    EXPECT_EQ(AskYesNo(kRow, kCol, 'Y', 'N', c.current, "", ""), c.result) << c.key.code;
  }
  // The extended prompt, then the current answer in brackets over its last blank.
  EXPECT_EQ(TextAt(FirstShot(), kInnerRow, kInnerCol, 9), " (Y/N)[N]");
  EXPECT_EQ(AttrAt(FirstShot(), kInnerRow, kInnerCol), 0x1B);
  EXPECT_EQ(AttrAt(FirstShot(), kInnerRow, kInnerCol + 6), 0x14);
  EXPECT_EQ(AttrAt(FirstShot(), kInnerRow, kInnerCol + 8), 0x14);
  EXPECT_EQ(CharAt(FirstShot(), 7, 17), 0xD9);  // p = 7, w = 10
  // Shot 4 opens the third dialog, the first one whose current answer is true.
  EXPECT_EQ(TextAt(Shot(4), kInnerRow, kInnerCol + 6, 3), "[Y]");
  ExpectRestored();
}

TEST_F(ScreenTest, AskStringTitleAndResult) {
  Type("Tester");
  Press({keys::kEnter});
  Type("Other");
  Press({keys::kEsc});
  EXPECT_EQ(AskString(kRow, kCol, 15, "---NAME---", " Your Name ", ""), "Tester");
  EXPECT_EQ(AskString(kRow, kCol, 15, "---NAME---", " Your Name ", ""), "---NAME---");
  // Corners (5, 5) and (5 + 17 + 2, 7); the title centred in the top frame in
  // the title colours.
  EXPECT_EQ(CharAt(FirstShot(), 5, 5), 0xDA);
  EXPECT_EQ(CharAt(FirstShot(), 7, 24), 0xD9);
  const std::size_t title = TextAt(FirstShot(), 5, 6, 18).find(" Your Name ");
  // Stops the test here, since the column worked out from the position below would be meaningless
  // if the title were not found.
  ASSERT_NE(title, std::string::npos);
  // One column past the title's leading blank, on the Y.
  EXPECT_EQ(AttrAt(FirstShot(), 5, 6 + static_cast<int>(title) + 1), 0x4F);
  EXPECT_EQ(AttrAt(FirstShot(), 5, 6), 0x14);
  EXPECT_EQ(TextAt(FirstShot(), kInnerRow, kInnerCol, 15), "---NAME---" + B(5));
  ExpectRestored();
}

TEST_F(ScreenTest, AskStringLongNamesScrollInTheirView) {
  // 68 + 11 = 79 characters, with an ending of distinct letters so that the view shows which part
  // of the text is in it.
  const std::string name79 = std::string(68, 'A') + "BCDEFGHIJKL";
  const std::string name66 = std::string(64, 'A') + "YZ";
  Press({keys::kEnter, keys::kEnter});
  EXPECT_EQ(AskString(kRow, kCol, 79, name79, "", ""), name79);
  EXPECT_EQ(AskString(kRow, kCol, 66, name66, "", ""), name66);
  // 79 characters: a 69-column view, the end of the text in it.
  EXPECT_EQ(CharAt(Shot(0), 5, 78), 0xBF);
  EXPECT_EQ(AttrAt(Shot(0), kInnerRow, kInnerCol + 68), 0x14);
  EXPECT_NE(AttrAt(Shot(0), kInnerRow, kInnerCol + 69), 0x14);
  // 79 characters in 69 columns push the first 10 out at the left, so 58 of the 68 A's remain
  // before the ending.
  EXPECT_EQ(TextAt(Shot(0), kInnerRow, kInnerCol, 69), std::string(58, 'A') + "BCDEFGHIJKL");
  // 66 characters: all of it in view.
  EXPECT_EQ(TextAt(Shot(1), kInnerRow, kInnerCol, 66), name66);
  EXPECT_NE(AttrAt(Shot(1), kInnerRow, kInnerCol + 66), 0x14);
}

// The four lists take 3, 2, 2 and 4 keys, so they open at shots 0, 3, 5 and 7. A choice is the row
// counted from 0, and Esc returns the value passed in even after the highlight has moved.
TEST_F(ScreenTest, PickListsChooseWithEnterAndEscapeKeeps) {
  Press({keys::kDown, keys::kDown, keys::kEnter});
  Press({keys::kDown, keys::kEsc});
  Press({keys::kUp, keys::kEnter});
  // Three Downs in a list of two must leave the highlight on one of the entries offered.
  Press({keys::kDown, keys::kDown, keys::kDown, keys::kEnter});
  EXPECT_EQ(PickPriority(kRow, kCol, 0), 2);
  EXPECT_EQ(PickPriority(kRow, kCol, 3), 3);
  EXPECT_EQ(PickDirection(kRow, kCol, 2), 1);
  EXPECT_EQ(PickVarKind(kRow, kCol, 0, 2), 1);  // only DD and SS offered
  // Corners (5, 5) and (11, 11), one name a row, the current one highlighted.
  const Grid& g = FirstShot();
  EXPECT_EQ(CharAt(g, 5, 5), 0xDA);
  EXPECT_EQ(CharAt(g, 11, 11), 0xD9);
  EXPECT_EQ(AttrAt(g, 5, 5), 0x1E);
  EXPECT_EQ(TextAt(g, 6, 6, 4), "FIFO");
  EXPECT_EQ(TextAt(g, 7, 6, 4), "LIFO");
  EXPECT_EQ(TextAt(g, 8, 6, 4), "LEF ");
  EXPECT_EQ(TextAt(g, 9, 6, 4), "HEF ");
  EXPECT_EQ(AttrAt(g, 6, 6), 0x61);
  EXPECT_EQ(AttrAt(g, 7, 6), 0x17);
  const Grid& kinds = Shot(7);
  EXPECT_EQ(TextAt(kinds, 6, 6, 2), "DD");
  EXPECT_EQ(TextAt(kinds, 7, 6, 2), "SS");
  // Blanks and not the backdrop's 0xB0: the row belongs to the window, but no third kind is listed
  // in it.
  EXPECT_EQ(TextAt(kinds, 8, 6, 2), "  ");
  const Grid& directions = Shot(5);
  EXPECT_EQ(TextAt(directions, 6, 6, 3), "+/-");
  EXPECT_EQ(TextAt(directions, 8, 6, 3), " + ");
  // Current value 2 highlights the third row, so Up and Enter give 1.
  EXPECT_EQ(AttrAt(directions, 8, 6), 0x61);
  ExpectRestored();
}

TEST_F(ScreenTest, AboutBox) {
  Press({Key{'q', false}});
  AboutBox();
  const Grid& g = FirstShot();
  EXPECT_EQ(CharAt(g, 10, 10), 0xDA);
  EXPECT_EQ(CharAt(g, 19, 71), 0xD9);
  EXPECT_NE(TextAt(g, 10, 11, 60).find(" VELK "), std::string::npos);
  // The corners leave 60 columns, 11 to 70, and 23 + 14 + 23 fills them. The bytes 0x1A and 0x1B
  // are the arrows on either side of the version, the first of them in column 34.
  EXPECT_EQ(TextAt(g, 11, 11, 60), B(23) + "\x1AVersion:5.01\x1B" + B(23));
  const char* const lines[] = {
      "Velk provides for continuous & discrete event simulations",
      "by processing upto 100 difference or differential equations",
      "An event calendar is maintained for discrete simulations.",
      "Threshold crossing (with release of \"state\" events) is done",
      "for continuous simulations. Combined simulations are also",
      "possible.",
  };
  for (int i = 0; i < 6; ++i) {
    const std::string line = lines[i];
    EXPECT_EQ(TextAt(g, 12 + i, 11, 1 + static_cast<int>(line.size())), " " + line);
  }
  EXPECT_EQ(TextAt(g, 18, 60, 9), "[ANY KEY]");
  EXPECT_EQ(AttrAt(g, 18, 60), 0x4F);
  EXPECT_EQ(AttrAt(g, 18, 59), 0x1B);
  EXPECT_EQ(AttrAt(g, 11, 34), 0x1B);
  EXPECT_EQ(AttrAt(g, 12, 12), 0x1B);
  ExpectRestored();
}

// A small menu: a bar of two entries, the second opening a box with a
// separator between its entries.
class MenuTest : public ScreenTest {
 protected:
  // Stands in the place of a function that rewrites entry texts by key. It changes one entry only,
  // so the drawing test can see that the menu shows the hook's text and not the stored one.
  static std::string Hook(int key, const std::string& text) { return key == 4 ? text + "!" : text; }
  void SetUp() override {
    // The backdrop has to be on the screen before the menu is made, or the menu would keep the
    // wrong cells to give back.
    ScreenTest::SetUp();
    // The menu keeps what lies beneath it from the moment it is made.
    menu_ = std::make_unique<Menu>(MenuColors{}, Hook, std::vector<Key>{keys::kAltX});
    // An entry without a box is chosen straight from the bar. Its letter position is 2, counted
    // from 1, so its key is the question mark and not the dash.
    menu_->AddBarEntry(Entry(1, "-?-", 1, "About", 2));
    MenuBox box;
    box.left = 6;
    box.top = 2;
    box.items = {Entry(1, "Save", 4, "Save it."), Entry(2, ".......", 101, ""), Entry(3, "Quit", 39, "Leave.")};
    menu_->AddBarEntry(Entry(7, "File", 2, ""), box);
    // Without this the arrows would stop on the row of dots; with it, Down goes from Save straight
    // to Quit.
    menu_->SetUnselectable(101);
  }
  static MenuItem Entry(int pos, const char* text, int key, const char* help, int letter = 1) {
    MenuItem it;
    it.position = pos;
    it.text = text;
    it.key = key;
    it.help = help;
    it.letterPosition = letter;
    return it;
  }
  std::unique_ptr<Menu> menu_;
};

// One menu serves all six calls and remembers its state between them, so the key groups cannot be
// reordered: the second call starts in the box the first one left open, with Quit highlighted.
TEST_F(MenuTest, ArrowsLettersAndEndingKeys) {
  Press({keys::kRight, keys::kDown, keys::kDown, keys::kEnter});  // Quit, skipping the separator
  Press({keys::kUp, keys::kEnter});                               // the box stays open: back to Save
  Press({Key{'q', false}});                                       // by its letter
  Press({keys::kEsc, keys::kEsc});                                // box closed, then Esc on the bar
  Press({Key{'?', false}});
  Press({keys::kAltX});
  const struct {
    int key, ending;
  } expected[] = {{39, 13}, {4, 13}, {39, 13}, {2, 27}, {1, 13}, {1, 173}};
  // Each call returns the key of the entry it ended on and how it ended: 13 for Enter and also for
  // a letter, 27 for Esc, 173 for Alt-X. Esc on the bar still reports File's key, 2, and Alt-X
  // reports 1 because the question mark had moved the highlight there.
  for (const auto& e : expected) {
    const MenuChoice c = menu_->Choose();
    EXPECT_EQ(c.key, e.key);
    EXPECT_EQ(c.endingKey, e.ending);
  }
  // The menu stays on the screen after a choice, so it has to be erased before the backdrop can be
  // compared.
  menu_->Erase();
  ExpectRestored();
}

TEST_F(MenuTest, DrawsTheBarTheBoxAndTheHelpLine) {
  Press({keys::kRight, keys::kEnter, keys::kDown, keys::kEnter});
  EXPECT_EQ(menu_->Choose().key, 39);
  // On the bar, first entry highlighted, texts at their columns.
  const Grid& bar = Shot(0);
  EXPECT_EQ(TextAt(bar, 1, 1, 3), "-?-");
  EXPECT_EQ(AttrAt(bar, 1, 1), 0x61);
  EXPECT_EQ(TextAt(bar, 1, 7, 4), "File");
  EXPECT_EQ(AttrAt(bar, 1, 7), 0x1E);  // selection letter
  EXPECT_EQ(AttrAt(bar, 1, 8), 0x17);
  EXPECT_EQ(TextAt(bar, 25, 1, 6), "About ");
  for (int c = 1; c <= kScreenCols; ++c) EXPECT_EQ(AttrAt(bar, 25, c), 0x17) << c;
  // The backdrop still shows in row 2, so no box is open while the first entry is highlighted.
  EXPECT_EQ(TextAt(bar, 2, 1, 3), "\xB0\xB0\xB0");
  // The box open: corner at (row 2, column 6), entries a blank after the
  // frame, the hook's text, the first entry highlighted and its help shown.
  const Grid& box = Shot(2);
  EXPECT_EQ(CharAt(box, 2, 6), 0xDA);
  EXPECT_EQ(AttrAt(box, 2, 6), 0x1E);
  EXPECT_EQ(CharAt(box, 3, 6), 0xB3);
  EXPECT_EQ(TextAt(box, 3, 7, 6), " Save!");
  EXPECT_EQ(AttrAt(box, 3, 8), 0x61);
  EXPECT_EQ(TextAt(box, 4, 7, 8), " .......");
  EXPECT_EQ(TextAt(box, 5, 7, 5), " Quit");
  EXPECT_EQ(AttrAt(box, 5, 8), 0x1E);
  EXPECT_EQ(AttrAt(box, 5, 9), 0x17);
  // Top row 2 and three entries put the lower frame in row 6.
  EXPECT_EQ(CharAt(box, 6, 6), 0xC0);
  EXPECT_EQ(TextAt(box, 25, 1, 9), "Save it. ");
  EXPECT_EQ(AttrAt(box, 1, 7), 0x61);  // its bar entry stays highlighted
  // Down moved past the separator onto Quit.
  EXPECT_EQ(AttrAt(Shot(3), 5, 8), 0x61);
  // The blank in column 7 matters: the longer "Save it." had a t there, so the old help must have
  // been wiped.
  EXPECT_EQ(TextAt(Shot(3), 25, 1, 7), "Leave. ");
  menu_->Erase();
  ExpectRestored();
}

}  // namespace
}  // namespace velk
