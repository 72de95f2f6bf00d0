// The recorded-data file: the header block that names the columns, the data
// lines with their console time lines, and the modes that write nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/text_file.hpp"
#include "executive/run_driver.hpp"
#include "report_fixture.hpp"
#include "reports/recorded_data.hpp"
#include "sim/sim_common.hpp"

namespace velk {
namespace {

using test_files::B;
using test_files::ReadFile;

// The lines of a CR LF text, without their line ends; a text that does not
// end in CR LF gives a last piece that says so.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      v.push_back("<no line end> " + text.substr(at));
      break;
    }
    v.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return v;
}

class RecordedData : public report_test::ReportFixture {
 protected:
  RecordedData()
      : ReportFixture({.dirStem = "velk_dat", .today = {1991, 3, 7}, .now = {14, 5},
                       .reportName = "T.RPT", .dataName = "T.DAT"}) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportFixture::SetUp());
    PROJECTDEFAULTS();  // the set-up's date is the clock's: 7 March 1991
    Sim.EndTime = 100;
    Sim.StartTime = 0;
  }

  // What is on disk now; a data line is there at once, a header only once
  // the file is closed.
  static std::string OnDisk() { return ReadFile("T.DAT"); }

  static void Record(int column, std::uint8_t kind, std::uint16_t index, const char* title) {
    RecordedVarSpec& r = Sim.RecordedVars(column);
    r.VarKind = kind;
    r.VarIndex = index;
    r.Title = title;
  }
};

// The header's lines before the column definitions, for n columns.
std::vector<std::string> HeadLines(const std::string& title, const std::string& columns) {
  return {";$HEADER",
          "; TITLE: " + title,
          "; Date : 03/07/1991",
          "; Time : 14:05",
          "; DATA DEFINITION",
          "; Name : 15",
          "; Unit :  7",
          "; COLUMNS=" + columns + ": FORMAT=ASCII",
          "; HEADER -----Title-----  --Unit-  --Type--  ---Max---  ---Min---"};
}

TEST_F(RecordedData, TimeColumnOnlyHeaderThenOneValueLines) {
  Sim.NumRecorded = 1;
  Sim.RunNumber = 12;
  RECORDDATA(RecordMode::Header);
  EXPECT_EQ(console_, "");
  Sim.TNOW = 12.5;
  RECORDDATA(RecordMode::Line);
  // A second run adds its own block after the first one's lines.
  Sim.RunNumber = 13;
  RECORDDATA(RecordMode::Header);

  const std::string time = "; C0001: TNEXT" + B(12) + "TIME" + B(5) + "REAL" + B(6) + " 1.00E+02" + B(2) + " 0.00E+00";
  EXPECT_EQ(time.size(), 65u);
  std::vector<std::string> want = HeadLines("---NAME--- / PROJECT/NO / 03/07/91 / 12", "   1");
  want.push_back(time);
  want.push_back(";$DATA");
  want.push_back(B(6) + "12.500000");
  std::vector<std::string> second = HeadLines("---NAME--- / PROJECT/NO / 03/07/91 / 13", "   1");
  second.push_back(time);
  second.push_back(";$DATA");
  want.insert(want.end(), second.begin(), second.end());
  DataFile.Close();
  EXPECT_EQ(Lines(OnDisk()), want);
  EXPECT_EQ(console_, B(7) + "12.500000\r\n");
}

TEST_F(RecordedData, FiftyColumnsAreDefinedInColumnOrder) {
  Sim.NumRecorded = 50;
  Sim.UserName = "Ann";
  Sim.ProjectTitle = "Lake Erie 7";
  Sim.EndTime = 0.0125;
  Sim.StartTime = -2.5;
  Record(2, 1, 1, "Plants");
  for (int i = 3; i <= 49; ++i) Record(i, std::uint8_t(i % 3), std::uint16_t(i), ("V" + std::to_string(i)).c_str());
  Record(10, 0, 100, "ABCDEFGHIJKLMNO");
  Record(50, 2, 42, "");
  RECORDDATA(RecordMode::Header);
  DataFile.Close();
  const auto lines = Lines(OnDisk());
  ASSERT_EQ(lines.size(), 9u + 50u + 1u);
  const std::vector<std::string> head = HeadLines("Ann / Lake Erie 7 / 03/07/91 / 1", "  50");
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9), head);
  EXPECT_EQ(lines[9], "; C0001: TNEXT" + B(12) + "TIME" + B(5) + "REAL" + B(6) + " 1.25E-02" + B(2) + "-2.50E+00");
  const std::string zeros = B(14) + "0" + B(10) + "0";
  EXPECT_EQ(lines[10], "; C0002: Plants" + B(11) + "SS(  1)  REAL" + zeros);
  EXPECT_EQ(lines[18], "; C0010: ABCDEFGHIJKLMNO  DD(100)  REAL" + zeros);
  EXPECT_EQ(lines[21], "; C0013: V13" + B(14) + "SS( 13)  REAL" + zeros);
  EXPECT_EQ(lines[58], "; C0050: " + B(17) + "XX( 42)  REAL" + zeros);
  EXPECT_EQ(lines[59], ";$DATA");
  for (int i = 1; i <= 50; ++i) {
    const std::string& l = lines[8 + i];
    EXPECT_EQ(l.size(), 65u) << l;
    char id[16];
    std::snprintf(id, sizeof id, "; C%04d: ", i);
    EXPECT_EQ(l.substr(0, 9), id);
  }
  EXPECT_EQ(console_, "");
}

TEST_F(RecordedData, DataLineHasEveryColumnAndIsOnDiskAtOnce) {
  Sim.NumRecorded = 4;
  Record(2, 1, 1, "S");
  Record(3, 0, 4, "D");
  Record(4, 2, 100, "X");
  Sim.TNOW = 12.5;
  Sim.SS(1) = 0.0000004;
  Sim.DD(4) = -3.25;
  Sim.XX(100) = 1234567.125;
  RECORDDATA(RecordMode::Line);
  // Each value takes 13 columns after two blanks, more when it needs them.
  EXPECT_EQ(OnDisk(), B(6) + "12.500000" + B(7) + "0.000000" + B(6) + "-3.250000" + B(2) + "1234567.125000\r\n");
  EXPECT_EQ(console_, B(7) + "12.500000\r\n");
}

// Lines one after the other while the columns change: each line reads the
// columns as they are then, and a bad kind, index or column count stops at
// its line with the range error, after the console time and before anything
// of the line is on disk.
TEST_F(RecordedData, EachLineReadsTheColumnsAsTheyAreThen) {
  struct Step {
    const char* what;
    void (*change)();
    const char* line;   // on disk after the step, nullptr: the error
    const char* error;  // the error's text
  };
  static const Step kSteps[] = {
      {"first line", [] {}, "       1.000000       2.000000      -3.000000\r\n", ""},
      {"same again", [] {}, "       1.000000       2.000000      -3.000000\r\n", ""},
      {"another index", [] { Sim.RecordedVars(3).VarIndex = 2; }, "       1.000000       2.000000       5.000000\r\n", ""},
      {"another kind", [] { Sim.RecordedVars(2).VarKind = VarKind::XX; }, "       1.000000       7.000000       5.000000\r\n", ""},
      {"a column less", [] { Sim.NumRecorded = 2; }, "       1.000000       7.000000\r\n", ""},
      {"a title only", [] { Sim.RecordedVars(2).Title = "New"; }, "       1.000000       7.000000\r\n", ""},
      {"index 0", [] { Sim.RecordedVars(2).VarIndex = 0; }, nullptr, "index 0 outside XX(1..100)"},
      {"index 101", [] { Sim.RecordedVars(2).VarIndex = 101; }, nullptr, "index 101 outside XX(1..100)"},
      {"kind 3", [] { Sim.RecordedVars(2).VarKind = 3; }, nullptr, "index 3 outside KindNames of a recorded variable(0..2)"},
      {"good again", [] { Sim.RecordedVars(2) = Sim.RecordedVars(4); }, "       1.000000      -3.000000\r\n", ""},
      {"51 columns", [] { Sim.NumRecorded = 51; }, nullptr, "index 51 outside RecordedVars(1..50)"},
  };
  for (int i = 2; i <= kMaxRecorded; ++i) Record(i, VarKind::SS, 1, "S");
  Record(3, VarKind::DD, 1, "D");
  Record(4, VarKind::DD, 1, "D");
  Sim.NumRecorded = 3;
  Sim.TNOW = 1;
  Sim.SS(1) = 2;
  Sim.DD(1) = -3;
  Sim.DD(2) = 5;
  Sim.XX(1) = 7;
  std::string file;
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.what);
    step.change();
    console_.clear();
    try {
      RECORDDATA(RecordMode::Line);
      EXPECT_EQ(step.error, std::string()) << "no error";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.what(), std::string(step.error));
    }
    if (step.line != nullptr) file += step.line;
    EXPECT_EQ(OnDisk(), file);
    EXPECT_EQ(console_, B(8) + "1.000000\r\n");
  }
}

struct ModeCase {
  const char* name;
  int mode;
  int columns;
  const char* console;
};

class RecordedDataModes : public RecordedData, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(RecordedDataModes, WriteNothingToTheFile) {
  Sim.NumRecorded = std::int16_t(GetParam().columns);
  Sim.TNOW = 3.25;
  RECORDDATA(static_cast<RecordMode>(GetParam().mode));
  EXPECT_EQ(OnDisk(), "");
  EXPECT_EQ(console_, GetParam().console);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordedDataModes,
                         ::testing::Values(ModeCase{"line_without_columns", 1, 0, "        3.250000\r\n"},
                                           ModeCase{"header_without_columns", 0, 0, ""},
                                           ModeCase{"mode_2", 2, 3, ""}, ModeCase{"mode_minus_1", -1, 3, ""},
                                           ModeCase{"mode_257", 257, 3, ""}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velk
