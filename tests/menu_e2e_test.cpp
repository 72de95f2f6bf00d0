// The set-up menu as a user sees it: eco runs in an 80 by 25 tmux pane, keys
// are sent to it and the pane is read back with its colours. Every test has
// its own tmux server and its own directory, so the tests run in parallel.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "config/config_file.hpp"
#include "executive/run_driver.hpp"
#include "sim/sim_common.hpp"
#include "test_files.hpp"
#include "tmux_session.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velk::e2e;
using velk::test_files::B;
using velk::test_files::MakeScratchDir;
using velk::test_files::ReadFile;

class MenuSession : public TmuxSession {
 protected:
  MenuSession() : TmuxSession("velk_menu", "velk-e2e", true) {}

  void Start(const std::vector<std::string>& args = {}) {
    ASSERT_NO_FATAL_FAILURE(Launch(args));
    ASSERT_TRUE(WaitFor("About Velk")) << Capture().All();
  }
  bool WaitFor(const std::string& text) const { return WaitUntil(Shows(text).holds); }
  // A message on row 25, white on red across the whole row.
  void ExpectMessageLine(const std::string& message) const {
    ASSERT_TRUE(WaitForAt(25, 1, message)) << Capture().All();
    const Pane p = Capture();
    EXPECT_EQ(p.Row(25), message + B(80 - Length(message)));
    EXPECT_EQ(p.Attr(25, 1), 0x4F);
  }
  // The next key (an x) takes the message away.
  void DismissMessageLine(const std::string& message) {
    Keys("x");
    ASSERT_TRUE(WaitUntil([&](const Pane& q) { return !q.Has(message); })) << Capture().All();
  }
  bool WaitForAt(int row, int col, const std::string& text) const { return WaitUntil(ShowsAt(row, col, text).holds); }
  // Waits for the end of the program and gives its console lines.
  std::vector<std::string> Finished() const {
    EXPECT_TRUE(WaitUntil([](const Pane& p) { return p.Has("EXIT="); })) << Capture().All();
    std::vector<std::string> lines;
    const Pane p = Capture();
    for (int r = 1; r <= 25; ++r) {
      std::string l = p.Row(r);
      while (!l.empty() && l.back() == ' ') l.pop_back();
      if (!l.empty()) lines.push_back(l);
    }
    return lines;
  }
};

const std::string kShade = "░";
constexpr int kBackdrop = 0x70, kEntry = 0x17, kHighlight = 0x61, kLetter = 0x1E, kFrame = 0x1E;

TEST_F(MenuSession, BarBackdropAndHelpLine) {
  Start();
  const Pane p = Capture();
  EXPECT_EQ(Format("#{alternate_on}"), "1");
  const struct {
    int col;
    const char* text;
  } bar[] = {{1, "-?-"}, {7, "File"}, {14, "Generator"}, {27, "Continuous"}, {41, "Intlc"},
             {50, "Record"}, {60, "State Event"}, {73, "Discrete"}};
  for (const auto& e : bar) {
    const std::string t = e.text;
    EXPECT_EQ(p.Text(1, e.col, Length(t)), t);
    if (e.col > 1) {
      EXPECT_EQ(p.Text(1, e.col - 1, 1), " ") << t;
    }
  }
  // The first entry highlighted; the others in the entry colours with their
  // selection letters (the first character) in the letter colours.
  EXPECT_EQ(p.Attr(1, 1), kHighlight);
  EXPECT_EQ(p.Attr(1, 3), kHighlight);
  for (const auto& e : bar) {
    if (e.col == 1) continue;
    EXPECT_EQ(p.Attr(1, e.col), kLetter) << e.text;
    EXPECT_EQ(p.Attr(1, e.col + 1), kEntry) << e.text;
  }
  // Rows 2 to 24: the light shade in black on light grey.
  for (int r = 2; r <= 24; ++r) {
    std::string shade;
    for (int c = 0; c < 80; ++c) shade += kShade;
    EXPECT_EQ(p.Row(r), shade) << "row " << r;
    for (const int c : {1, 40, 80}) EXPECT_EQ(p.Attr(r, c), kBackdrop) << r << "," << c;
  }
  // Row 25: the help line of the highlighted entry, light grey on blue.
  EXPECT_EQ(p.Row(25), "About Velk" + B(70));
  for (const int c : {1, 10}) EXPECT_EQ(p.Attr(25, c), kEntry) << c;
  // Moving along the bar moves the highlight and the help line.
  Keys("Right Right");
  ASSERT_TRUE(WaitForAt(25, 1, "Set user name, simulation title, file names & control switches."));
  const Pane q = Capture();
  EXPECT_EQ(q.Attr(1, 14), kHighlight);
  EXPECT_EQ(q.Attr(1, 1), kEntry);
  Keys("Right Right");
  ASSERT_TRUE(WaitForAt(25, 1, "Set initial values for user values (XX) and d()/dt equations."));
  Keys("Right Right Right");
  ASSERT_TRUE(WaitForAt(25, 1, "Set parameters for discrete event simualations."));
  Keys("Right");  // round to the first entry
  ASSERT_TRUE(WaitForAt(25, 1, "About Velk"));
}

struct BoxCase {
  const char* name;
  int rights;  // Right presses from the first bar entry
  int left;    // the box's upper-left corner, on row 2
  std::vector<std::string> rows;
  const char* help;  // of the first entry
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class MenuBoxes : public MenuSession, public ::testing::WithParamInterface<BoxCase> {};

// Each box, opened with Down on its bar entry, shows ECO's starting values.
TEST_P(MenuBoxes, ShowTheirEntriesWithTheModelsValues) {
  const BoxCase& box = GetParam();
  Start();
  std::string keys;
  for (int i = 0; i < box.rights; ++i) keys += "Right ";
  Keys(keys + "Down");
  ASSERT_TRUE(WaitForAt(2, box.left, "┌")) << Capture().All();
  ASSERT_TRUE(WaitForAt(3, box.left + 1, box.rows[0])) << Capture().All();
  const Pane p = Capture();
  EXPECT_EQ(p.At(2, box.left).ch, "┌");
  EXPECT_EQ(p.Attr(2, box.left), kFrame);
  EXPECT_EQ(p.At(3, box.left).ch, "│");
  const int bottom = 3 + static_cast<int>(box.rows.size());
  EXPECT_EQ(p.At(bottom, box.left).ch, "└");
  for (std::size_t i = 0; i < box.rows.size(); ++i) {
    const int row = 3 + static_cast<int>(i);
    EXPECT_EQ(p.Text(row, box.left + 1, Length(box.rows[i])), box.rows[i]) << p.All();
    // The entry's end meets the box's frame; nothing else on the row inside.
    const std::string rest = p.Text(row, box.left + 1 + Length(box.rows[i]), 80);
    EXPECT_EQ(rest.substr(0, rest.find("│")).find_first_not_of(' '), std::string::npos) << rest;
  }
  // The first entry highlighted, the next in the entry colours.
  EXPECT_EQ(p.Attr(3, box.left + 2), kHighlight);
  EXPECT_EQ(p.Attr(4, box.left + 3), kEntry);
  EXPECT_EQ(p.Row(25), box.help + B(80 - Length(box.help)));
  // Esc closes the box and leaves the menu on the bar.
  Keys("Escape");
  ASSERT_TRUE(WaitForAt(2, box.left, kShade)) << Capture().All();
  EXPECT_EQ(Capture().Text(1, 1, 3), "-?-");
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MenuBoxes,
    ::testing::Values(
        BoxCase{"File", 1, 6, {" Save", " Load", " .......", " Execute", " .......", " Quit"},
                "Save a set of initial conditions to a file."},
        BoxCase{"Generator",
                2,
                14,
                {" User name: ---NAME---", " Title:     PROJECT/NO", " " + std::string(26, '.'),
                 " Echo input:       YES", " Print Summary:    YES", " Run simulation:   YES",
                 " Reinitialize:     YES", " " + std::string(26, '.'), " Report file:ECO.RPT",
                 " Data file:  ECO.DAT"},
                "Name of person running simulation."},
        BoxCase{"Continuous",
                3,
                27,
                {" Start time:     0.00000000000", " End time:" + B(12) + "2.000000",
                 " 1st time step:  0.05000000000", " Min. time step: 0.00250000000",
                 " Max. time step: 0.02500000000", " Recording delta:0.02500000000",
                 " Absolute error: 0.00000000000", " Relative error: 0.00001000000", " " + std::string(29, '.'),
                 " No. of d()/dt equations:   5", " No. of state equations:    1"},
                "Simulation starts at this point along time-line."},
        BoxCase{"Record",
                5,
                45,
                {" No. of recorded variables:   7", " Save values @ event times: YES", " " + std::string(30, '.'),
                 " Edit record variables"},
                "Number of recorded variables."},
        BoxCase{"StateEvent",
                6,
                34,
                {" No. of state events:   0", " Print message at state event release: YES",
                 " " + std::string(41, '.'), " Edit state event list"},
                "Number of events triggered because a value crossed a threshold."},
        BoxCase{"Discrete",
                7,
                28,
                {" No. of attributes per calendar event:     0", " Simultaneous event priority ranking:   FIFO",
                 " " + std::string(44, '.'), " Print message at discrete event release: YES"},
                ""}),
    [](const ::testing::TestParamInfo<BoxCase>& c) { return std::string(c.param.name); });

TEST_F(MenuSession, AboutBoxFromTheFirstBarEntry) {
  Start();
  Keys("Enter");
  ASSERT_TRUE(WaitFor("[ANY KEY]")) << Capture().All();
  const Pane p = Capture();
  // Window (10, 10) to (71, 19): inner rows 11 to 18, inner columns 11 to 70.
  EXPECT_EQ(p.At(10, 10).ch, "┌");
  EXPECT_EQ(p.At(19, 71).ch, "┘");
  EXPECT_NE(p.Text(10, 11, 60).find(" VELK "), std::string::npos) << p.Row(10);
  EXPECT_EQ(p.Text(11, 11, 60), B(23) + "→Version:5.01←" + B(23));
  EXPECT_EQ(p.Text(12, 11, 58), " Velk provides for continuous & discrete event simulations");
  EXPECT_EQ(p.Text(13, 11, 60), " by processing upto 100 difference or differential equations");
  EXPECT_EQ(p.Text(15, 11, 60), " Threshold crossing (with release of \"state\" events) is done");
  EXPECT_EQ(p.Text(17, 11, 10), " possible.");
  EXPECT_EQ(p.Text(18, 60, 9), "[ANY KEY]");
  // [ANY KEY] white on red; the texts light cyan on blue.
  EXPECT_EQ(p.Attr(18, 60), 0x4F);
  EXPECT_EQ(p.Attr(11, 35), 0x1B);
  EXPECT_EQ(p.Attr(12, 12), 0x1B);
  // Any key closes it and gives back the backdrop.
  Keys("z");
  ASSERT_TRUE(WaitForAt(11, 34, kShade)) << Capture().All();
  EXPECT_FALSE(Capture().Has("Version:5.01"));
}

// Edits a name, a switch and the calendar priority, then executes: the
// report's echo shows the edited values.
TEST_F(MenuSession, EditedNameSwitchAndPriorityReachTheRun) {
  Start();
  Keys("g");  // the Generator box by its selection letter
  ASSERT_TRUE(WaitForAt(3, 15, " User name: ---NAME---"));
  Keys("Enter");
  ASSERT_TRUE(WaitFor(" Your Name ")) << Capture().All();
  const Pane prompt = Capture();
  EXPECT_EQ(prompt.At(5, 5).ch, "┌");
  EXPECT_EQ(prompt.Text(6, 6, 15), "---NAME---" + B(5));
  EXPECT_EQ(prompt.Attr(6, 6), 0x14);
  ASSERT_TRUE(TypeIn("Tester", ShowsAt(3, 15, " User name: Tester")));
  EXPECT_FALSE(Capture().Has("Your Name"));
  // Print Summary: four rows down, past the separator.
  Keys("Down Down Down");
  ASSERT_TRUE(WaitForAt(25, 1, "Print a summary report.")) << Capture().All();
  Keys("Enter");
  ASSERT_TRUE(WaitForAt(6, 6, " (Y/N)[Y]")) << Capture().All();
  Type("n");
  ASSERT_TRUE(WaitForAt(7, 15, " Print Summary:    NO ")) << Capture().All();
  Keys("Escape");
  ASSERT_TRUE(WaitForAt(3, 14, kShade));
  // The priority ranking from its pick list.
  Keys("d");
  ASSERT_TRUE(WaitForAt(4, 29, " Simultaneous event priority ranking:   FIFO"));
  Keys("Down");
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return p.Attr(4, 30) == 0x61; })) << Capture().All();
  Keys("Enter");
  ASSERT_TRUE(WaitForAt(6, 6, "FIFO")) << Capture().All();
  const Pane pick = Capture();
  EXPECT_EQ(pick.Text(7, 6, 4), "LIFO");
  EXPECT_EQ(pick.Text(9, 6, 4), "HEF ");
  EXPECT_EQ(pick.At(11, 11).ch, "┘");
  Keys("Down");
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return p.Attr(7, 6) == 0x61; })) << Capture().All();
  Keys("Enter");
  ASSERT_TRUE(WaitForAt(4, 29, " Simultaneous event priority ranking:   LIFO")) << Capture().All();
  Keys("Escape");
  ASSERT_TRUE(WaitForAt(2, 28, kShade));
  Keys("f");
  ASSERT_TRUE(WaitForAt(6, 7, " Execute"));
  Keys("e");
  const std::vector<std::string> console = Finished();
  EXPECT_EQ(console.back(), "EXIT=0");
  const std::string report = ReadFile(dir_ / "ECO.RPT");
  EXPECT_NE(report.find("SIMULATION PROJECT: PROJECT/NO" + B(13) + "BY: Tester\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find(B(16) + "PRINT SUMMARY REPORT: " + B(15) + "NO \r\n"), std::string::npos);
  EXPECT_NE(report.find(B(16) + "SECONDARY CALENDAR PRIORITY:" + B(9) + "LIFO\r\n"), std::string::npos);
  EXPECT_NE(report.find("EXECUTION WILL BE ATTEMPTED"), std::string::npos);
}

// Reals: refused in place, accepted within the range, shown in the menu's
// format and echoed as entered.
TEST_F(MenuSession, RealsAreRangeCheckedAndReachTheRun) {
  Start();
  Keys("c");
  ASSERT_TRUE(WaitForAt(3, 28, " Start time:     0.00000000000"));
  Keys("Enter");
  ASSERT_TRUE(WaitForAt(6, 6, " 0.0000000E+00")) << Capture().All();
  ASSERT_TRUE(TypeIn("1000000", ShowsAt(6, 6, "Invalid number")));
  EXPECT_EQ(Capture().Attr(6, 6), 0x14);
  Keys("Escape");
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return !p.Has("Invalid number"); }));
  ASSERT_TRUE(WaitForAt(3, 28, " Start time:     0.00000000000")) << Capture().All();
  Keys("Enter");
  ASSERT_TRUE(WaitForAt(6, 6, " 0.0000000E+00")) << Capture().All();
  ASSERT_TRUE(TypeIn("999999", ShowsAt(3, 28, " Start time:     999999.000000")));
  // Absolute error, range 0..1.
  Keys("Down Down Down Down Down Down");
  ASSERT_TRUE(WaitForAt(25, 1, "Allowable absolute error during integration.")) << Capture().All();
  Keys("Enter");
  ASSERT_TRUE(WaitForAt(6, 6, " 0.0000000E+00")) << Capture().All();
  ASSERT_TRUE(TypeIn("1.5", ShowsAt(6, 6, "Invalid number")));
  ASSERT_TRUE(TypeIn("0.0001", ShowsAt(9, 28, " Absolute error: 0.00010000000")));
  Keys("Escape");
  ASSERT_TRUE(WaitForAt(2, 27, kShade));
  Keys("f");
  ASSERT_TRUE(WaitForAt(6, 7, " Execute"));
  Keys("e");
  EXPECT_EQ(Finished().back(), "EXIT=0");
  const std::string report = ReadFile(dir_ / "ECO.RPT");
  EXPECT_NE(report.find("ABSOLUTE ERROR LIMIT:" + B(11) + B(8) + "0.000100\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("BEGINNING TIME OF SIMULATION:   " + B(3) + "999999.000000\r\n"), std::string::npos);
}

// A value's window shows it fixed unless it lies outside the bounds as
// stored: the default relative error, 1.0E-5 as a 6-byte real, is fixed, a
// value just below it scientific.
TEST_F(MenuSession, RelativeErrorWindowComparesWithTheStoredBounds) {
  Start();
  Keys("c");
  ASSERT_TRUE(WaitForAt(10, 28, " Relative error: 0.00001000000")) << Capture().All();
  Keys("Down Down Down Down Down Down Down");
  ASSERT_TRUE(WaitForAt(25, 1, "Allowable relative error during integration.")) << Capture().All();
  Keys("Enter");
  ASSERT_TRUE(WaitForAt(6, 6, "      0.000010")) << Capture().All();
  ASSERT_TRUE(TypeIn("9.0E-6", ShowsAt(10, 28, " Relative error: 0.00000900000")));
  Keys("Enter");
  ASSERT_TRUE(WaitForAt(6, 6, " 9.0000000E-06")) << Capture().All();
  Keys("Escape");
  ASSERT_TRUE(WaitForAt(10, 28, " Relative error: 0.00000900000")) << Capture().All();
}

// A letter choice moves the highlight and the help line to its entry before
// the entry's window opens, as the arrows and Enter do.
TEST_F(MenuSession, LetterChoiceMovesTheHighlightBeforeItsWindowOpens) {
  Start();
  Keys("g");
  ASSERT_TRUE(WaitForAt(3, 15, " User name: ---NAME---")) << Capture().All();
  ASSERT_TRUE(WaitForAt(25, 1, "Name of person running simulation.")) << Capture().All();
  EXPECT_EQ(Capture().Attr(3, 15), kHighlight);
  Keys("e");
  ASSERT_TRUE(WaitFor("(Y/N)")) << Capture().All();
  const Pane open = Capture();
  EXPECT_EQ(open.Text(25, 1, 35), "Print initial conditions on report.") << open.All();
  EXPECT_EQ(open.Attr(3, 15), kEntry) << open.All();
  // The window covers the start of the entry's row.
  EXPECT_EQ(open.Text(6, 18, 19), "ho input:       YES") << open.All();
  EXPECT_EQ(open.Attr(6, 20), kHighlight) << open.All();
  Keys("Escape");
}

TEST_F(MenuSession, IntegerAboveItsRangeIsRefused) {
  Start();
  Keys("r");
  ASSERT_TRUE(WaitForAt(3, 46, " No. of recorded variables:   7"));
  Keys("Enter");
  ASSERT_TRUE(WaitForAt(6, 6, "7  ")) << Capture().All();
  EXPECT_EQ(Capture().At(5, 12).ch, "┐");  // field of 3 after an empty prompt
  Type("51");
  Keys("Enter");
  // Refused: the window stays, so Esc leaves it rather than the box.
  Keys("Escape");
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return p.At(5, 5).ch == kShade; })) << Capture().All();
  const Pane p = Capture();
  EXPECT_EQ(p.Text(3, 46, 31), " No. of recorded variables:   7");
  EXPECT_EQ(p.At(2, 45).ch, "┌");
  Keys("Enter");
  ASSERT_TRUE(WaitForAt(6, 6, "7  ")) << Capture().All();
  ASSERT_TRUE(TypeIn("50", ShowsAt(3, 46, " No. of recorded variables:  50")));
}

struct LeaveCase {
  const char* name;
  std::vector<std::string> steps;  // key groups, sent one at a time with a wait for the text after each
  std::vector<std::string> waits;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class MenuLeaving : public MenuSession, public ::testing::WithParamInterface<LeaveCase> {};

// Quit and Alt-X end the program at once with status 0: the run driver's
// closing lines are not written, the terminal comes back as it was, and the
// report and data files, which were not there before, are not left behind.
TEST_P(MenuLeaving, EndsWithStatusZeroAndTheConsoleBack) {
  Start();
  const LeaveCase& c = GetParam();
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    Keys(c.steps[i]);
    if (!c.waits[i].empty()) {
      ASSERT_TRUE(WaitFor(c.waits[i])) << Capture().All();
    }
  }
  const std::vector<std::string> console = Finished();
  ASSERT_EQ(console.size(), 4u) << Capture().All();
  EXPECT_TRUE(std::regex_match(console[0], std::regex("[0-9]+"))) << console[0];
  EXPECT_TRUE(std::regex_match(console[1], std::regex("A  [0-9]+"))) << console[1];
  EXPECT_TRUE(std::regex_match(console[2], std::regex("B  [0-9]+"))) << console[2];
  EXPECT_EQ(console[3], "EXIT=0");
  EXPECT_EQ(Format("#{alternate_on}"), "0");
  EXPECT_EQ(Format("#{cursor_flag}"), "1");
  EXPECT_EQ(Format("#{keypad_cursor_flag}"), "0");
  EXPECT_FALSE(fs::exists(dir_ / "ECO.RPT"));
  EXPECT_FALSE(fs::exists(dir_ / "ECO.DAT"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MenuLeaving,
    ::testing::Values(LeaveCase{"QuitByLetters", {"f", "q"}, {" Quit", ""}},
                      LeaveCase{"QuitByArrows", {"Right Down", "Down Down Down Enter"}, {" Quit", ""}},
                      LeaveCase{"AltXOnTheBar", {"M-x"}, {""}},
                      // Esc on the bar and in a box never leaves the menu.
                      LeaveCase{"AltXInABoxAfterEscapes",
                                {"Escape", "c", "Escape", "s", "M-x"},
                                {"", " Start time:", "", " No. of state events:", ""}}),
    [](const ::testing::TestParamInfo<LeaveCase>& c) { return std::string(c.param.name); });

TEST(MenuWithoutTerminal, ExitsWithStatus2) {
  const fs::path dir = MakeScratchDir("velk_noterm");
  ASSERT_FALSE(dir.empty());
  const auto [status, err] =
      Shell("cd " + Quote(dir.string()) + " && " + Quote(ECO_BINARY) + " </dev/null 2>&1 >" + Quote((dir / "out").string()));
  EXPECT_EQ(status, 2);
  EXPECT_NE(err.find("terminal"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "ECO.RPT"));
  fs::remove_all(dir);
}

// ---------------------------------------------------------------------------
// The configuration-file dialogue's titles and names, and values too long
// for their boxes.

// A configuration file of the project defaults with change made, written by
// the library's own writer, byte for byte what a save writes.
void WriteSetUp(const fs::path& path, const std::function<void(velk::SimCommon&)>& change) {
  velk::SetProjectDefaults();
  change(velk::Sim);
  velk::test_files::WriteBytes(path, velk::ConfigFileBytes(velk::Sim));
}

class FileDialogue : public MenuSession {
 protected:
  // Opens the Save (s) or Load (l) window from the File box.
  void Open(const char* letter, const std::string& title) {
    Keys("f");
    ASSERT_TRUE(WaitForAt(3, 7, " Save")) << Capture().All();
    Keys(letter);
    ASSERT_TRUE(WaitFor(title)) << Capture().All();
  }
  // In the window: the mask *.CFG, then the second entry of the list (the
  // first is the parent directory).
  void PickSecond() {
    ASSERT_TRUE(TypeIn("*.CFG", Shows(" *.CFG ")));
    Keys("Right");
    ASSERT_TRUE(WaitUntil([](const Pane& p) { return p.Attr(6, 26) == kHighlight; })) << Capture().All();
    Keys("Enter");
  }
  void Close(const std::string& title) {
    Keys("Escape");
    ASSERT_TRUE(WaitUntil([&](const Pane& p) { return !p.Has(title); })) << Capture().All();
  }
  // In the Generator box, whose user name entry shows `was`: the user name
  // typed, then the box left; the entry shows `shown` in between.
  void EnterUserName(const std::string& was, const std::string& typed, const std::string& shown) {
    Keys("g");
    ASSERT_TRUE(WaitForAt(3, 15, " User name: " + was)) << Capture().All();
    Keys("Enter");
    ASSERT_TRUE(WaitFor(" Your Name ")) << Capture().All();
    ASSERT_TRUE(TypeIn(typed, ShowsAt(3, 15, " User name: " + shown)));
    Keys("Escape");
    ASSERT_TRUE(WaitForAt(3, 14, kShade)) << Capture().All();
  }
};

// Save says Save, Load says Load; both offer the configuration file's name.
TEST_F(FileDialogue, EachWindowIsTitledForWhatItDoes) {
  Start();
  for (const auto& [letter, title, other] : {std::tuple{"s", " Save File Name ", "Load"},
                                             std::tuple{"l", " Load File Name ", "Save"}}) {
    ASSERT_NO_FATAL_FAILURE(Open(letter, title));
    const Pane p = Capture();
    const std::string top = p.Row(5);
    const auto at = top.find(title);
    ASSERT_NE(at, std::string::npos) << top;
    EXPECT_EQ(top.find(other), std::string::npos) << top;
    EXPECT_EQ(p.Attr(5, Length(top.substr(0, at)) + 2), 0x4F) << top;
    EXPECT_EQ(p.Text(6, 6, 66), "ECO.CFG" + B(59));
    ASSERT_NO_FATAL_FAILURE(Close(title));
    Keys("Escape");
  }
  Keys("M-x");
  EXPECT_EQ(Finished().back(), "EXIT=0");
}

// A name longer than the 79 characters the configuration file name holds is
// refused on the message line, by Load and by Save alike: nothing is loaded
// or written and the name offered next is the old one.
TEST_F(FileDialogue, ANameTooLongIsRefusedAndTheOldNameKept) {
  const std::string longName = std::string(200, 'A') + ".CFG";
  WriteSetUp(dir_ / longName, [](velk::SimCommon& s) { s.UserName = "FromLongName"; });
  const std::string before = ReadFile(dir_ / longName);
  Start();
  const struct {
    const char* letter;
    std::string title, message;
  } ways[] = {
      {"l", " Load File Name ", "not loaded: the file name has 204 characters, more than the 79 allowed"},
      {"s", " Save File Name ", "not saved: the file name has 204 characters, more than the 79 allowed"},
  };
  for (const auto& w : ways) {
    ASSERT_NO_FATAL_FAILURE(Open(w.letter, w.title));
    ASSERT_NO_FATAL_FAILURE(PickSecond());
    ASSERT_NO_FATAL_FAILURE(ExpectMessageLine(w.message));
    ASSERT_NO_FATAL_FAILURE(DismissMessageLine(w.message));
    // The old name is offered next.
    Keys("Escape");
    ASSERT_NO_FATAL_FAILURE(Open("l", " Load File Name "));
    EXPECT_EQ(Capture().Text(6, 6, 66), "ECO.CFG" + B(59));
    ASSERT_NO_FATAL_FAILURE(Close(" Load File Name "));
    Keys("Escape");
  }
  Keys("g");
  ASSERT_TRUE(WaitForAt(3, 15, " User name: ---NAME---")) << Capture().All();
  EXPECT_EQ(ReadFile(dir_ / longName), before);
  EXPECT_EQ(velk::test_files::FileNames(dir_), (std::set<std::string>{longName, "ECO.RPT", "ECO.DAT"}));
  Keys("M-x");
  EXPECT_EQ(Finished().back(), "EXIT=0");
}

// A loaded name longer than the 66 characters the window takes comes back
// whole in the next dialogue, so a save goes to that file, not to a cut name.
TEST_F(FileDialogue, ALoadedNameOfUpTo79IsOfferedWhole) {
  const std::string name = std::string(71, 'B') + ".CFG";
  WriteSetUp(dir_ / name, [](velk::SimCommon& s) { s.UserName = "Seventy"; });
  Start();
  ASSERT_NO_FATAL_FAILURE(Open("l", " Load File Name "));
  ASSERT_NO_FATAL_FAILURE(PickSecond());
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return !p.Has("*.CFG"); })) << Capture().All();
  Keys("Escape");
  Keys("g");
  ASSERT_TRUE(WaitForAt(3, 15, " User name: Seventy")) << Capture().All();
  Keys("Enter");
  ASSERT_TRUE(WaitFor(" Your Name ")) << Capture().All();
  ASSERT_TRUE(TypeIn("Changed", ShowsAt(3, 15, " User name: Changed")));
  Keys("Escape");
  ASSERT_NO_FATAL_FAILURE(Open("s", " Save File Name "));
  // The window widens to the name: its end is in view, up to column 78.
  const Pane p = Capture();
  EXPECT_EQ(p.At(5, 78).ch, "┐") << p.All();
  EXPECT_EQ(p.Text(6, 6, 69), std::string(65, 'B') + ".CFG");
  Keys("Enter");
  ASSERT_TRUE(PollUntil([&] { return ReadFile(dir_ / name).find("Changed") != std::string::npos; }));
  EXPECT_EQ(velk::test_files::FileNames(dir_), (std::set<std::string>{name, "ECO.RPT", "ECO.DAT"}));
  Keys("M-x");
  EXPECT_EQ(Finished().back(), "EXIT=0");
}

struct RefusedSave {
  const char* name;
  std::vector<std::string> args;              // eco's command line
  std::function<void(const fs::path&)> make;  // what stands in the directory first
  const char* typed;                          // the name given to Save
  std::string message;
  std::function<void(const fs::path&)> after;  // checked once the run has ended
};

void PrintTo(const RefusedSave& c, std::ostream* os) { *os << c.name; }

class MenuRefusedSave : public FileDialogue, public ::testing::WithParamInterface<RefusedSave> {};

// Save refuses the run's open report and data files, however they are
// named, and what is not a regular file: the message is on the bottom row,
// the menu stays, and the run then writes its files as ever.
TEST_P(MenuRefusedSave, SaysWhyOnTheBottomRowAndTheRunWritesItsFiles) {
  const RefusedSave& c = GetParam();
  c.make(dir_);
  Start(c.args);
  ASSERT_NO_FATAL_FAILURE(Open("s", " Save File Name "));
  Type(c.typed);
  Keys("Enter");
  ASSERT_NO_FATAL_FAILURE(ExpectMessageLine(c.message));
  ASSERT_NO_FATAL_FAILURE(DismissMessageLine(c.message));
  EXPECT_EQ(Capture().Text(1, 1, 3), "-?-");
  Keys("Escape");
  ASSERT_TRUE(WaitForAt(2, 6, kShade)) << Capture().All();
  Keys("f");
  ASSERT_TRUE(WaitForAt(6, 7, " Execute")) << Capture().All();
  Keys("e");
  EXPECT_EQ(Finished().back(), "EXIT=0");
  c.after(dir_);
}

const std::string kEchoTitle = "V E L K   E C H O   R E P O R T";

INSTANTIATE_TEST_SUITE_P(
    Targets, MenuRefusedSave,
    ::testing::Values(
        RefusedSave{"TheReportByItsName",
                    {"--report", "RUN.CFG"},
                    [](const fs::path& d) { velk::test_files::WriteText(d / "RUN.CFG", "y\n"); },
                    "RUN",
                    "not saved: RUN.CFG is the report file",
                    [](const fs::path& d) {
                      EXPECT_NE(ReadFile(d / "RUN.CFG").find(kEchoTitle), std::string::npos);
                      EXPECT_EQ(velk::test_files::FileNames(d), (std::set<std::string>{"RUN.CFG", "ECO.DAT"}));
                    }},
        RefusedSave{"TheDataFileThroughALink",
                    {},
                    [](const fs::path& d) { fs::create_symlink("ECO.DAT", d / "LINK.CFG"); },
                    "LINK",
                    "not saved: LINK.CFG is the data file",
                    [](const fs::path& d) {
                      EXPECT_EQ(fs::read_symlink(d / "LINK.CFG"), "ECO.DAT");
                      EXPECT_EQ(ReadFile(d / "ECO.DAT").find(velk::kCfgSignatureText), std::string::npos);
                      EXPECT_NE(ReadFile(d / "ECO.DAT").find(";$HEADER"), std::string::npos);
                      EXPECT_NE(ReadFile(d / "ECO.RPT").find(kEchoTitle), std::string::npos);
                    }},
        RefusedSave{"APipe",
                    {},
                    [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "PIPE.CFG").c_str(), 0600), 0); },
                    "PIPE.CFG",
                    "cannot save PIPE.CFG: not a regular file (a pipe)",
                    [](const fs::path& d) {
                      EXPECT_TRUE(fs::is_fifo(fs::symlink_status(d / "PIPE.CFG")));
                      EXPECT_EQ(velk::test_files::FileNames(d),
                                (std::set<std::string>{"PIPE.CFG", "ECO.RPT", "ECO.DAT"}));
                    }}),
    [](const ::testing::TestParamInfo<RefusedSave>& c) { return std::string(c.param.name); });

// Values too long for a box on the screen: a box ends at column 80 at the
// most. A real that would not fit is written scientific; one that fits is
// written as ever, and a name is cut where the room ends.
TEST_F(FileDialogue, LongValuesKeepTheirBoxOnTheScreen) {
  WriteSetUp(dir_ / "HUGE.CFG", [](velk::SimCommon& s) {
    s.StartTime = -9.99E+37;
    s.MinStep = -1.0E+25;
    s.MaxStep = -1.0E+15;
  });
  Start();
  ASSERT_NO_FATAL_FAILURE(Open("l", " Load File Name "));
  ASSERT_TRUE(TypeIn("HUGE.CFG", Gone("Load File Name")));
  Keys("Escape");
  Keys("c");
  ASSERT_TRUE(WaitForAt(3, 28, " Start time:     -9.990000E+37")) << Capture().All();
  // The widest text is 46 characters: the frame is in column 27 + 48.
  const struct Box {
    int left, right, bottom;
    std::vector<std::pair<int, std::string>> rows;
  } continuous{27, 75, 14,
               {{3, " Start time:     -9.990000E+37"},
                {6, " Min. time step: -1.000000E+25"},
                {7, " Max. time step: -1000000000000000.00000000000"}}},
      generator{14, 80, 13, {{11, " Report file:" + std::string(51, 'R')}}};
  auto check = [&](const Box& box) {
    const Pane p = Capture();
    EXPECT_EQ(p.At(2, box.right).ch, "┐") << p.All();
    EXPECT_EQ(p.At(box.bottom, box.right).ch, "┘") << p.All();
    for (int r = 3; r < box.bottom; ++r) EXPECT_EQ(p.At(r, box.right).ch, "│") << "row " << r << "\n" << p.All();
    for (const auto& [row, text] : box.rows) {
      EXPECT_EQ(p.Text(row, box.left + 1, Length(text)), text) << p.All();
      EXPECT_EQ(p.Text(row, box.left + 1 + Length(text), box.right - box.left - 1 - Length(text)),
                B(box.right - box.left - 1 - Length(text)))
          << p.Row(row);
    }
  };
  check(continuous);
  Keys("Escape");
  // A report file name of 79 characters in the Generator box.
  Keys("g");
  ASSERT_TRUE(WaitForAt(3, 15, " User name:")) << Capture().All();
  Keys("Down Down Down Down Down Down");
  ASSERT_TRUE(WaitForAt(25, 1, "Name of file to write report.")) << Capture().All();
  Keys("Enter");
  ASSERT_TRUE(WaitForAt(6, 6, "ECO.RPT")) << Capture().All();
  ASSERT_TRUE(TypeIn(std::string(79, 'R'), ShowsAt(11, 15, " Report file:RRR")));
  check(generator);
  Keys("M-x");
  EXPECT_EQ(Finished().back(), "EXIT=0");
}

// Times beyond what the menu's entry holds in its fixed form, loaded from a
// file: shown scientific, kept when their window is left as it came (the
// window takes no such value typed), and saved again byte for byte.
TEST_F(FileDialogue, TimesBeyondTheEntrysFormShowScientificAndSaveWhole) {
  WriteSetUp(dir_ / "BIG.CFG", [](velk::SimCommon& s) {
    s.EndTime = 2.0E7;
    s.RecordDelta = 1.0E6;
  });
  const std::string big = ReadFile(dir_ / "BIG.CFG");
  Start();
  ASSERT_NO_FATAL_FAILURE(Open("l", " Load File Name "));
  ASSERT_TRUE(TypeIn("BIG.CFG", Gone("Load File Name")));
  Keys("Escape");
  Keys("c");
  ASSERT_TRUE(WaitForAt(4, 28, " End time:" + B(7) + " 2.000000E+07")) << Capture().All();
  EXPECT_EQ(Capture().Text(8, 28, 30), " Recording delta: 1.000000E+06") << Capture().All();
  Keys("Down");
  ASSERT_TRUE(WaitForAt(25, 1, "Stop the simulation at this point along the time-line.")) << Capture().All();
  // Typed, a value beyond the form is refused; Esc keeps the old one.
  Keys("Enter");
  ASSERT_TRUE(WaitForAt(6, 6, " 2.0000000E+07")) << Capture().All();
  ASSERT_TRUE(TypeIn("3e7", ShowsAt(6, 6, "Invalid number")));
  Keys("Escape");
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return !p.Has("Invalid number"); })) << Capture().All();
  // Accepted as it came, it stays.
  Keys("Enter");
  ASSERT_TRUE(WaitForAt(6, 6, " 2.0000000E+07")) << Capture().All();
  Keys("Enter");
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return !p.Has("2.0000000E+07"); })) << Capture().All();
  ASSERT_TRUE(WaitForAt(4, 28, " End time:" + B(7) + " 2.000000E+07")) << Capture().All();
  Keys("Escape");
  ASSERT_TRUE(WaitForAt(2, 27, kShade)) << Capture().All();
  ASSERT_NO_FATAL_FAILURE(Open("s", " Save File Name "));
  ASSERT_TRUE(TypeIn("COPY", {[&](const Pane&) { return ReadFile(dir_ / "COPY.CFG") == big; },
                               "COPY.CFG to hold BIG.CFG's bytes"}))
      << ReadFile(dir_ / "COPY.CFG").size();
  Keys("M-x");
  EXPECT_EQ(Finished().back(), "EXIT=0");
}

// ---------------------------------------------------------------------------
// Execute checks the set-up as the run will take it: a value the run cannot
// take is named on the bottom row, and the menu stays, with nothing run.

// Keys sent by their names, then text typed, then a text to wait for.
struct Step {
  std::string keys, text, wait;
};

struct RefusedRun {
  const char* name;
  std::function<void(velk::SimCommon&)> file;  // BAD.CFG, loaded first; none when empty
  std::vector<Step> spoil, mend;
  std::string message;
};

void PrintTo(const RefusedRun& c, std::ostream* os) { *os << c.name; }

class MenuExecute : public MenuSession, public ::testing::WithParamInterface<RefusedRun> {
 protected:
  void Steps(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      if (!step.keys.empty()) Keys(step.keys);
      if (!step.text.empty()) Type(step.text);
      // Without a text to wait for, the step waits for its window to close.
      if (step.wait.empty())
        ASSERT_TRUE(WaitUntil([](const Pane& q) { return !q.Has("┌"); })) << step.keys << "\n" << Capture().All();
      else
        ASSERT_TRUE(WaitFor(step.wait)) << step.keys << step.text << "\n" << Capture().All();
    }
  }
  void Execute() {
    Keys("f");
    ASSERT_TRUE(WaitForAt(6, 7, " Execute")) << Capture().All();
    Keys("e");
  }
};

// ECO's set-up for a file the menu loads.
void EcoLike(velk::SimCommon& s) {
  s.EndTime = 2.0;
  s.RecordDelta = s.MaxStep = 0.025;
  s.MinStep = 0.0025;
  s.NumDD = 5, s.NumSS = 1, s.NumEquations = 6;
  s.NumRecorded = 2;
  s.RecordedVars(2).VarKind = 1;
  s.RecordedVars(2).VarIndex = 1;
  s.RecordedVars(2).Title = "Plants";
}

TEST_P(MenuExecute, RefusesWhatTheRunCannotTakeAndStaysInTheMenu) {
  const RefusedRun& c = GetParam();
  if (c.file) WriteSetUp(dir_ / "BAD.CFG", [&](velk::SimCommon& s) { EcoLike(s), c.file(s); });
  Start();
  ASSERT_NO_FATAL_FAILURE(Steps(c.spoil));
  ASSERT_NO_FATAL_FAILURE(Execute());
  ASSERT_NO_FATAL_FAILURE(ExpectMessageLine(c.message));
  // The line goes with the next key; the menu is still there and nothing ran.
  ASSERT_NO_FATAL_FAILURE(DismissMessageLine(c.message));
  EXPECT_EQ(Capture().Text(1, 1, 3), "-?-");
  EXPECT_EQ(ReadFile(dir_ / "ECO.RPT"), "");
  EXPECT_EQ(ReadFile(dir_ / "ECO.DAT"), "");
  // Mended, the set-up runs.
  Keys("Escape");
  ASSERT_TRUE(WaitForAt(2, 6, kShade)) << Capture().All();
  ASSERT_NO_FATAL_FAILURE(Steps(c.mend));
  ASSERT_NO_FATAL_FAILURE(Execute());
  EXPECT_EQ(Finished().back(), "EXIT=0");
  EXPECT_NE(ReadFile(dir_ / "ECO.RPT").find("V E L K   E C H O   R E P O R T"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MenuExecute,
    ::testing::Values(
        // 1E-40 is stored as 0, the smallest 6-byte real being about 2.9E-39.
        RefusedRun{"MinStepStoredAsZero",
                   {},
                   {{"c", "", " Min. time step: 0.00250000000"},
                    {"Down Down Down", "", "Minimum allowable time step."},
                    {"Enter", "", "0.002500"},
                    {"", "1e-40", "1e-40"},
                    {"Enter", "", " Min. time step: 0.00000000000"},
                    {"Escape", "", ""}},
                   // The window opens again on the row left last.
                   {{"c", "", "Minimum allowable time step."},
                    {"Enter", "", "E+00"},
                    {"", "0.0025", "0.0025 "},
                    {"Enter", "", " Min. time step: 0.00250000000"},
                    {"Escape", "", ""}},
                   "MinStep is 0: more than 0"},
        RefusedRun{"AStateEventCountedIn",
                   {},
                   {{"s", "", " No. of state events:   0"},
                    {"Enter", "", "0  "},
                    {"", "1", "1  "},
                    {"Enter", "", " No. of state events:   1"},
                    {"Escape", "", ""}},
                   {{"s", "", " No. of state events:   1"},
                    {"Enter", "", "1  "},
                    {"", "0", "0  "},
                    {"Enter", "", " No. of state events:   0"},
                    {"Escape", "", ""}},
                   "StateEvents(1).VarIndex is 0: 1 to 100"},
        RefusedRun{"ALoadedColumnAtIndexZero",
                   [](velk::SimCommon& s) { s.NumRecorded = 3, s.RecordedVars(3).VarKind = 1; },
                   {{"f", "", " Load"},
                    {"l", "", " Load File Name "},
                    {"", "BAD.CFG", "BAD.CFG"},
                    {"Enter", "", " Execute"},
                    {"Escape", "", ""}},
                   {{"r", "", " No. of recorded variables:   3"},
                    {"Enter", "", "3  "},
                    {"", "2", "2  "},
                    {"Enter", "", " No. of recorded variables:   2"},
                    {"Escape", "", ""}},
                   "RecordedVars(3).VarIndex is 0: 1 to 100"}),
    [](const ::testing::TestParamInfo<RefusedRun>& c) { return std::string(c.param.name); });

// MinStep above MaxStep (ECO's 0.025): every step goes without the error
// test. Execute says so on the bottom row and stays; the next Execute runs.
// MinStep equal to MaxStep, fixed steps, runs at the first.
class MenuStepBounds : public MenuExecute {
 protected:
  // MinStep typed as minStep, shown in the box as shown and echoed as
  // echoed; the warning, or none.
  void ExecuteWithMinStep(const std::string& minStep, const std::string& shown, const std::string& echoed,
                          const std::string& warning) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Steps({{"c", "", " Min. time step: 0.00250000000"},
                                   {"Down Down Down", "", "Minimum allowable time step."},
                                   {"Enter", "", "0.002500"},
                                   {"", minStep, minStep + " "},
                                   {"Enter", "", " Min. time step: " + shown},
                                   {"Escape", "", ""}}));
    ASSERT_NO_FATAL_FAILURE(Execute());
    if (!warning.empty()) {
      ASSERT_NO_FATAL_FAILURE(ExpectMessageLine(warning));
      ASSERT_NO_FATAL_FAILURE(DismissMessageLine(warning));
      EXPECT_EQ(ReadFile(dir_ / "ECO.RPT"), "");
      Keys("Escape");
      ASSERT_TRUE(WaitForAt(2, 6, kShade)) << Capture().All();
      ASSERT_NO_FATAL_FAILURE(Execute());
    }
    EXPECT_EQ(Finished().back(), "EXIT=0");
    const std::string report = ReadFile(dir_ / "ECO.RPT");
    EXPECT_NE(report.find("MINIMUM STEP SIZE:" + B(22) + echoed + "\r\n"), std::string::npos) << report;
  }
};

TEST_F(MenuStepBounds, MinStepAboveMaxStepIsWarnedOfAndRunsAtTheNextExecute) {
  ExecuteWithMinStep("1", "     1.000000", "1.000000",
                     "MinStep 1 > MaxStep 0.025: no step is error-controlled; Execute again to run");
}

TEST_F(MenuStepBounds, MinStepEqualToMaxStepRunsAtTheFirstExecute) {
  ExecuteWithMinStep("0.025", "0.02500000000", "0.025000", "");
}

// ---------------------------------------------------------------------------
// Texts and names: held in code page 437, typed and named on disk in UTF-8.

// A file whose texts hold control characters is refused on the message line,
// and the set-up stays as it was: saved before and after, it is the same.
TEST_F(FileDialogue, ALoadWhoseTextsHoldControlCharactersKeepsTheSetUp) {
  const struct {
    const char* file;
    std::function<void(velk::SimCommon&)> change;
    std::string why;
  } files[] = {
      {"NAME.CFG", [](velk::SimCommon& s) { s.UserName = "ab\r\nc\x1B[2J"; },
       "UserName is 'ab\\r\\nc\\x1B[2J': a text without control characters"},
      {"TITLE.CFG",
       [](velk::SimCommon& s) {
         EcoLike(s);
         s.RecordedVars(2).Title = std::string("Pl\0nts\x1B", 7);
       },
       "RecordedVars(2).Title is 'Pl\\x00nts\\x1B': a text without control characters"},
  };
  for (const auto& f : files) WriteSetUp(dir_ / f.file, f.change);
  Start();
  auto save = [&](const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(Open("s", " Save File Name "));
    ASSERT_TRUE(TypeIn(name, Written(dir_ / (name + ".CFG"))));
    Keys("Escape");
    ASSERT_TRUE(WaitForAt(2, 6, kShade)) << Capture().All();
  };
  ASSERT_NO_FATAL_FAILURE(save("BEFORE"));
  for (const auto& f : files) {
    ASSERT_NO_FATAL_FAILURE(Open("l", " Load File Name "));
    // The line is cut at the screen's edge.
    const std::string message = ("not loaded, damaged configuration file: " + f.why + B(80)).substr(0, 80);
    ASSERT_TRUE(TypeIn(f.file, ShowsAt(25, 1, message)));
    EXPECT_EQ(Capture().Attr(25, 1), 0x4F);
    Keys("x");
    ASSERT_TRUE(WaitUntil([&](const Pane& q) { return q.Row(25) != message; })) << Capture().All();
    Keys("Escape");
    ASSERT_TRUE(WaitForAt(2, 6, kShade)) << Capture().All();
  }
  Keys("g");
  ASSERT_TRUE(WaitForAt(3, 15, " User name: ---NAME---")) << Capture().All();
  Keys("Escape");
  ASSERT_TRUE(WaitForAt(3, 14, kShade)) << Capture().All();
  ASSERT_NO_FATAL_FAILURE(save("AFTER"));
  EXPECT_EQ(ReadFile(dir_ / "AFTER.CFG"), ReadFile(dir_ / "BEFORE.CFG"));
  Keys("M-x");
  EXPECT_EQ(Finished().back(), "EXIT=0");
}

// Load says what it did not take: a file without the signature (the run's
// own report and data files among them) is named as no configuration file,
// and a file cut short by how much of the set-up it holds. The run's files
// stay locked whatever was loaded: a second run on them is refused.
TEST_F(FileDialogue, ALoadSaysWhatItDidNotTakeAndTheRunsFilesStayHeld) {
  velk::test_files::WriteText(dir_ / "NOTE.TXT", "a note\r\n");
  velk::test_files::WriteText(dir_ / "CUT.CFG", std::string(velk::kCfgSignature));
  Start();
  const std::pair<const char*, std::string> loads[] = {
      {"NOTE.TXT", "not loaded: NOTE.TXT is not a configuration file"},
      {"ECO.RPT", "not loaded: ECO.RPT is not a configuration file"},
      {"ECO.DAT", "not loaded: ECO.DAT is not a configuration file"},
      {"CUT.CFG", "CUT.CFG holds 17 of 6616 bytes; the rest of the set-up keeps its values"},
  };
  for (const auto& [file, message] : loads) {
    SCOPED_TRACE(file);
    ASSERT_NO_FATAL_FAILURE(Open("l", " Load File Name "));
    Type(file);
    Keys("Enter");
    ASSERT_NO_FATAL_FAILURE(ExpectMessageLine(message));
    ASSERT_NO_FATAL_FAILURE(DismissMessageLine(message));
    Keys("Escape");
    ASSERT_TRUE(WaitForAt(2, 6, kShade)) << Capture().All();
  }
  const std::string second = "cd " + Quote(dir_.string()) + " && " + Quote(ECO_BINARY) +
                             " --batch --quiet </dev/null >/dev/null 2>" + Quote((dir_ / "second").string());
  const int rc = std::system(second.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << rc;
  EXPECT_NE(ReadFile(dir_ / "second").find("eco: the report file \"ECO.RPT\" is in use: process "), std::string::npos)
      << ReadFile(dir_ / "second");
  EXPECT_EQ(ReadFile(dir_ / "ECO.RPT"), "");
  EXPECT_EQ(ReadFile(dir_ / "ECO.DAT"), "");
  Keys("M-x");
  EXPECT_EQ(Finished().back(), "EXIT=0");
}

// What is typed is held in code page 437: a user name of its letters, and a
// file name whose file on disk is named in UTF-8, listed and loaded by that
// name. A character it has not is refused as it is typed, with a message.
TEST_F(FileDialogue, NamesAreTypedInCodePage437AndFilesNamedInUtf8) {
  Start();
  ASSERT_NO_FATAL_FAILURE(EnterUserName("---NAME---", "Zo\u00eb", "Zo\u00eb "));

  // Saved as té: the file té.CFG, its user name in code page 437 bytes.
  const std::string saved = "t\u00e9.CFG";
  ASSERT_NO_FATAL_FAILURE(Open("s", " Save File Name "));
  ASSERT_TRUE(TypeIn("t\u00e9", Written(dir_ / saved)));
  EXPECT_NE(ReadFile(dir_ / saved).find("\x03Zo\x89"), std::string::npos);
  const std::set<std::string> files{saved, "ECO.RPT", "ECO.DAT"};
  EXPECT_EQ(velk::test_files::FileNames(dir_), files);
  Keys("Escape");
  ASSERT_TRUE(WaitForAt(2, 6, kShade)) << Capture().All();

  // 日 has no byte in code page 437: refused as typed, the name stays té.
  ASSERT_NO_FATAL_FAILURE(Open("s", " Save File Name "));
  Type("t\u00e9\u65e5");
  const std::string refused = "U+65E5 cannot be typed: it is not a character of code page 437";
  ASSERT_NO_FATAL_FAILURE(ExpectMessageLine(refused));
  EXPECT_EQ(Capture().Text(6, 6, 4), "t\u00e9  ");
  // Nor is a character whose byte is a control character (U+263A is 0x01).
  Type("\u263a");
  const std::string control = "U+263A cannot be typed: its code page 437 byte is a control character";
  ASSERT_TRUE(WaitForAt(25, 1, control)) << Capture().All();
  EXPECT_EQ(Capture().Text(6, 6, 4), "t\u00e9  ");
  // The next key takes the message away and is read as ever: Esc leaves the
  // window, and nothing is saved.
  Keys("Escape");
  ASSERT_TRUE(WaitUntil([](const Pane& q) { return !q.Has("Save File Name"); })) << Capture().All();
  EXPECT_FALSE(Capture().Has(control));
  EXPECT_EQ(velk::test_files::FileNames(dir_), files);
  Keys("Escape");
  ASSERT_TRUE(WaitForAt(2, 6, kShade)) << Capture().All();

  // Another name, then té.CFG loaded from the list, where it shows by its name.
  ASSERT_NO_FATAL_FAILURE(EnterUserName("Zo\u00eb ", "Other", "Other"));
  ASSERT_NO_FATAL_FAILURE(Open("l", " Load File Name "));
  ASSERT_TRUE(TypeIn("*.CFG", Shows(" " + saved)));
  Keys("Right");
  ASSERT_TRUE(WaitUntil([](const Pane& q) { return q.Attr(6, 26) == kHighlight; })) << Capture().All();
  Keys("Enter");
  ASSERT_TRUE(WaitUntil([](const Pane& q) { return !q.Has("*.CFG"); })) << Capture().All();
  Keys("Escape");
  Keys("g");
  ASSERT_TRUE(WaitForAt(3, 15, " User name: Zo\u00eb ")) << Capture().All();
  Keys("M-x");
  EXPECT_EQ(Finished().back(), "EXIT=0");
}

// A file on disk whose name code page 437 cannot hold is listed with a '?'
// for what it lacks, and refused when chosen; a message quoting a name on
// disk shows it as it was typed.
TEST_F(FileDialogue, NamesOnDiskAreShownInCodePage437) {
  WriteSetUp(dir_ / "\u65e5.CFG", [](velk::SimCommon& s) { s.UserName = "FromDisk"; });
  Start();
  ASSERT_NO_FATAL_FAILURE(Open("l", " Load File Name "));
  ASSERT_TRUE(TypeIn("*.CFG", Shows(" *.CFG ")));
  EXPECT_EQ(Capture().Text(6, 26, 6), "?.CFG ");
  Keys("Right");
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return p.Attr(6, 26) == kHighlight; })) << Capture().All();
  Keys("Enter");
  const std::string refused = "not loaded: the file name: U+65E5 is not a character of code page 437";
  ASSERT_TRUE(WaitForAt(25, 1, refused)) << Capture().All();
  Keys("x");
  ASSERT_TRUE(WaitUntil([&](const Pane& q) { return !q.Has(refused); })) << Capture().All();
  Keys("Escape");
  ASSERT_TRUE(WaitForAt(2, 6, kShade)) << Capture().All();
  Keys("g");
  ASSERT_TRUE(WaitForAt(3, 15, " User name: ---NAME---")) << Capture().All();
  Keys("Escape");
  ASSERT_TRUE(WaitForAt(3, 14, kShade)) << Capture().All();

  // A folder where the file would go: the save fails, named as typed.
  fs::create_directory(dir_ / "t\u00e9.CFG");
  ASSERT_NO_FATAL_FAILURE(Open("s", " Save File Name "));
  const std::string failed = "cannot save t\u00e9.CFG: not a regular file (a directory)";
  ASSERT_TRUE(TypeIn("t\u00e9", ShowsAt(25, 1, failed)));
  EXPECT_EQ(Capture().Row(25), failed + B(80 - Length(failed)));
  Keys("x");
  ASSERT_TRUE(WaitUntil([&](const Pane& q) { return !q.Has(failed); })) << Capture().All();
  EXPECT_TRUE(fs::is_empty(dir_ / "t\u00e9.CFG"));
  Keys("M-x");
  EXPECT_EQ(Finished().back(), "EXIT=0");
}

}  // namespace
