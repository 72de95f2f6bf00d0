// The table editors and the configuration file as a user meets them: eco
// runs in an 80 by 25 tmux pane; rows of all three tables are edited from the
// menu, saved, changed, loaded back and run. Each test has its own tmux
// server and directory, so the tests run in parallel.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "block_offsets.hpp"
#include "test_files.hpp"
#include "tmux_session.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velk::block_offsets;
using namespace velk::e2e;
using velk::test_files::ReadFile;
using velk::test_files::WriteText;

class TableSession : public TmuxSession {
 protected:
  TableSession() : TmuxSession("velk_tables", "velk-tables", false) {}

  void Start() {
    ASSERT_NO_FATAL_FAILURE(Launch());
    Await("About Velk");
  }

  // A wait that failed ends the test, from whichever helper it was in.
  void Must(const ::testing::AssertionResult& seen) const {
    if (!seen) {
      ADD_FAILURE() << seen.message();
      throw std::runtime_error("screen did not come");
    }
  }
  void Await(const std::string& text) const { Must(Sees(Shows(text))); }
  void AwaitGone(const std::string& text) const { Must(Sees(Gone(text))); }
  void AwaitAt(int row, int col, const std::string& text) const { Must(Sees(ShowsAt(row, col, text))); }
  // Types value into the open window and presses Enter, then waits for then.
  void Enter(const std::string& value, const Sight& then) const { Must(TypeIn(value, then)); }
  void AwaitFile(const std::string& name, std::uintmax_t size) const {
    std::error_code ec;
    if (!PollUntil([&] { return fs::exists(dir_ / name) && fs::file_size(dir_ / name, ec) == size; })) {
      ADD_FAILURE() << name << " did not appear with " << size << " bytes";
      throw std::runtime_error("file did not come");
    }
  }
  // A box's entry chosen by its letter; Esc then closes the box.
  void OpenBox(const std::string& barLetter, const std::string& shows) const {
    Keys(barLetter);
    Await(shows);
  }
  void CloseBox(const std::string& shows) const {
    Keys("Escape");
    AwaitGone(shows);
  }
  // Chooses a pick-list entry: the list at (5, 5) shows its first entry at
  // row 6, column 6.
  void Pick(const std::string& first, int downs) const {
    Keys("Enter");
    AwaitAt(6, 6, first);
    for (int i = 0; i < downs; ++i) Keys("Down");
    Keys("Enter");
  }

  // The edits every test makes: a row in each table and the user name.
  void EditAllTables() const {
    // Initial values: SS, DD and XX of index 1, then XX of index 2 (PgDn
    // keeps the cursor in its column).
    Keys("I");
    Await("Initialize SS(");
    AwaitAt(8, 7, "  1)");
    Type("2.5"), Keys("Tab"), Type("-1.25"), Keys("Tab"), Type("7");
    Keys("PageDown");
    AwaitAt(8, 7, "  2)");
    Type("0.25");
    Keys("C-j");
    AwaitGone("Initialize SS(");

    // Recorded variables: index 2 becomes XX(9), "Biomass".
    OpenBox("R", "Edit record variables");
    Keys("E");
    Await("Variables to Record");
    AwaitAt(9, 14, "SS(  1)");
    Pick("DD", 1);
    AwaitAt(9, 14, "XX(");
    Keys("Tab"), Type("9"), Keys("Tab"), Type("Biomass");
    Keys("C-j");
    AwaitGone("Variables to Record");
    CloseBox("Edit record variables");

    // Two state events: SS(1) rising through the constant 5 with a
    // tolerance of 0.5 (the plants pass it early in the run), and DD(4)
    // crossing SS(5).
    OpenBox("S", "Edit state event list");
    Keys("N");
    AwaitAt(6, 6, "0");
    Enter("2", Shows("No. of state events:   2"));
    Keys("E");
    Await("threshold crossings");
    Pick("DD", 1);
    AwaitAt(8, 14, "SS(");
    Keys("Tab"), Type("1"), Keys("Tab");
    Pick("+/-", 2);
    AwaitAt(8, 27, " + ");
    Keys("Tab"), Keys("Enter");
    Await("Threshold Tolerance");
    Enter("0.5", ShowsAt(8, 36, "0.500000000"));
    Keys("Tab");
    Pick("DD", 3);
    Await(" Constant ");
    Enter("5", ShowsAt(8, 52, "5.000000000"));
    Keys("PageDown");
    AwaitAt(8, 7, "  2)");
    Keys("Tab"), Keys("Tab"), Type("4"), Keys("Tab"), Keys("Tab"), Keys("Tab");  // DD(4), on to the threshold
    Pick("DD", 1);
    Await(" SS(n) ");
    Enter("5", ShowsAt(8, 52, "SS(  5)"));
    Keys("C-j");
    AwaitGone("threshold crossings");
    CloseBox("Edit state event list");

    OpenBox("G", "User name:");
    Keys("U");
    Await("Your Name");
    Enter("Tester", Shows("User name: Tester"));
    CloseBox("User name:");
  }

  void Save(const std::string& name) const {
    OpenBox("F", "Execute");
    Keys("S");
    Await("Save File Name");
    Enter(name, Gone("Save File Name"));
  }
  void Load(const std::string& name) const {
    OpenBox("F", "Execute");
    Keys("L");
    Await("Load File Name");
    Enter(name, Gone("Load File Name"));
    CloseBox("Execute");
  }
};

TEST_F(TableSession, EditedRowsComeBackFromTheSavedFile) {
  WriteText(dir_ / "NOTES.TXT", "These are notes, not a set-up.\r\n");
  Start();
  EditAllTables();
  Save("SETUP");
  AwaitFile("SETUP.CFG", kFileBytes);
  CloseBox("Execute");

  // The file holds the edits where the layout puts them.
  const std::string cfg = ReadFile(dir_ / "SETUP.CFG");
  auto at = [&](Place p, std::size_t n) { return cfg.substr(FileAt(p), n); };
  EXPECT_EQ(cfg.substr(0, kSignatureBytes), kSignature);
  EXPECT_EQ(at(kUserName, 7), std::string("\x06Tester"));
  EXPECT_EQ(at(Element(kSS, 1), 6), std::string("\x82\0\0\0\0\x20", 6));  // 2.5
  EXPECT_EQ(at(kNumStateEvents, 2), std::string("\x02\0", 2));
  EXPECT_EQ(at(RecordedVar(2), 11), std::string("\x02\x09\0\x07" "Biomass", 11));

  // Change a field in every place, then load the file again.
  OpenBox("G", "User name:");
  Keys("U"), Await("Your Name"), Enter("Other", Shows("User name: Other"));
  CloseBox("User name:");
  Keys("I"), Await("Initialize SS("), Type("9"), Keys("C-j"), AwaitGone("Initialize SS(");
  OpenBox("S", "Edit state event list");
  Keys("N"), AwaitAt(6, 6, "2"), Enter("0", Shows("No. of state events:   0"));
  Keys("E"), Await("threshold crossings"), Keys("Tab"), Type("8"), Keys("C-j");
  AwaitGone("threshold crossings");
  CloseBox("Edit state event list");
  OpenBox("R", "Edit record variables");
  Keys("E"), Await("Variables to Record"), Keys("Tab"), Type("1"), Keys("Tab"), Type("Changed"), Keys("C-j");
  AwaitGone("Variables to Record");
  CloseBox("Edit record variables");

  Load("SETUP.CFG");

  // Every edited field is back: in the menu's texts ...
  OpenBox("G", "User name: Tester");
  CloseBox("User name:");
  OpenBox("S", "No. of state events:   2");
  // ... and in the tables' rows.
  Keys("E");
  Await("threshold crossings");
  AwaitAt(8, 14, "SS(  1)");
  Pane p = Capture();
  EXPECT_EQ(p.Text(8, 27, 3), " + ");
  EXPECT_EQ(p.Text(8, 36, 11), "0.500000000");
  EXPECT_EQ(p.Text(8, 52, 11), "5.000000000");
  Keys("PageDown");
  AwaitAt(8, 7, "  2)");
  EXPECT_EQ(Capture().Text(8, 52, 7), "SS(  5)");
  Keys("Escape");
  AwaitGone("threshold crossings");
  CloseBox("Edit state event list");

  Keys("I");
  Await("Initialize SS(");
  p = Capture();
  EXPECT_NE(p.Text(8, 13, 19).find("2.50000000"), std::string::npos) << p.Row(8);
  EXPECT_NE(p.Text(8, 35, 19).find("-1.25000000"), std::string::npos) << p.Row(8);
  EXPECT_NE(p.Text(8, 57, 19).find("7.00000000"), std::string::npos) << p.Row(8);
  Keys("PageDown");
  AwaitAt(8, 7, "  2)");
  EXPECT_NE(Capture().Text(8, 57, 19).find("0.25000000"), std::string::npos) << Capture().Row(8);
  Keys("Escape");
  AwaitGone("Initialize SS(");

  OpenBox("R", "Edit record variables");
  Keys("E");
  Await("Variables to Record");
  AwaitAt(9, 14, "XX(  9)");
  EXPECT_EQ(Capture().Text(9, 24, 7), "Biomass");
  Keys("Escape");
  AwaitGone("Variables to Record");
  CloseBox("Edit record variables");

  // A text file without the signature loads nothing and says so on the
  // bottom row, but is offered next.
  OpenBox("F", "Execute");
  Keys("L");
  Await("Load File Name");
  Enter("NOTES.TXT", ShowsAt(25, 1, "not loaded: NOTES.TXT is not a configuration file"));
  Keys("x");
  AwaitGone("not loaded: NOTES.TXT");
  CloseBox("Execute");
  OpenBox("G", "User name: Tester");
  CloseBox("User name:");
  OpenBox("F", "Execute");
  Keys("L");
  Await("Load File Name");
  EXPECT_NE(Capture().Row(6).find("NOTES.TXT"), std::string::npos) << Capture().All();
  Keys("Escape");
  AwaitGone("Load File Name");
  Keys("Q");
  Await("EXIT=0");
}

// What the menu executes and what a batch run of the file saved from the
// same menu produces are the same report and data, to the byte.
TEST_F(TableSession, ASavedSetUpRunsInBatchAsFromTheMenu) {
  Start();
  EditAllTables();
  Save("SETUP");
  AwaitFile("SETUP.CFG", kFileBytes);
  Keys("E");  // Execute, from the open File box
  Await("EXIT=0");
  const std::string menuReport = ReadFile(dir_ / "ECO.RPT");
  const std::string menuData = ReadFile(dir_ / "ECO.DAT");
  ASSERT_NE(menuReport.find("Tester"), std::string::npos);
  ASSERT_NE(menuData.find("Biomass"), std::string::npos);
  ASSERT_EQ(menuReport.find("NUMBER OF S.EVENTS EXECUTED     0"), std::string::npos) << menuReport;

  fs::create_directory(dir_ / "batch");
  fs::copy_file(dir_ / "SETUP.CFG", dir_ / "batch" / "SETUP.CFG");
  const auto [status, out] =
      Shell("cd " + Quote((dir_ / "batch").string()) + " && " + Quote(ECO_BINARY) + " --batch SETUP.CFG </dev/null");
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(ReadFile(dir_ / "batch" / "ECO.RPT"), menuReport);

  // The data files differ only in the header's time of day.
  auto lines = [](const std::string& text) {
    std::vector<std::string> kept;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
      if (l.rfind("; Time : ", 0) != 0) kept.push_back(l);
    return kept;
  };
  const std::string batchData = ReadFile(dir_ / "batch" / "ECO.DAT");
  EXPECT_EQ(lines(batchData), lines(menuData));
  EXPECT_EQ(batchData.size(), menuData.size());
}

}  // namespace
