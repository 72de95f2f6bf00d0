// The error report that ends the program after a processor error: its lines
// for every code, the calendar and memory figures, and the way out.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/memory_budget.hpp"
#include "base/runtime_error.hpp"
#include "base/text_file.hpp"
#include "calendar/calendar_list.hpp"
#include "calendar/event_calendar.hpp"
#include "program/reset.hpp"
#include "program_end.hpp"
#include "report_fixture.hpp"
#include "reports/error_report.hpp"
#include "sim/sim_common.hpp"
#include "test_names.hpp"

namespace velk {
namespace {

namespace fs = std::filesystem;

using report_test::StringOut;
using test_files::B;
using test_files::ReadFile;


// The report up to its message lines, for TNOW 12.5, 3 events scheduled and
// 2 executed.
std::string Head(const std::string& remaining, const std::string& memory, bool calendar) {
  // The two counts come in as text already padded to their columns, such as "    3", so a change
  // of field width shows up as a mismatch instead of being hidden here.
  std::string s = "\r\n\r\n" + std::string(44, ' ') + "V E L K   E R R O R   R E P O R T\r\n\r\n\r\n";
  s += B(32) + "SIMULATION TERMINATED AT      12.5000\r\n\r\n";
  s += B(32) + "    3  EVENTS SCHEDULED\r\n";
  s += B(32) + "    2  EVENTS EXECUTED\r\n";
  s += B(32) + remaining + "  EVENTS REMAINING ON CALENDAR\r\n\r\n";
  s += B(32) + "MEMORY AVAILABLE FOR CALENDAR       " + memory + "\r\n";
  // This line exists only when there is a calendar. It repeats the figure of EVENTS REMAINING,
  // since both count the calendar's entries.
  if (calendar) s += B(32) + "CURRENT NUMBER OF CALENDAR ENTRIES  " + remaining + "\r\n";
  return s + "\r\n";
}

// An empty list gives an empty string, so a code without a message is expected to end right after
// the head.
std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += B(32) + l + "\r\n";
  return s;
}

class ErrorReport : public ::testing::Test {
 protected:
  // These values are the ones Head has written into its text, so the two must change together.
  // They are set after ResetAll so that the reset cannot undo them.
  void SetUp() override {
    ResetAll();
    Heap.Reset(54321);
    Sim.TNOW = 12.5;
    // 3 scheduled less 2 executed would leave 1, yet the tests expect 0 remaining without a
    // calendar and 3 with three entries: the figure is the calendar's count, not a difference.
    Sim.EventsScheduled = 3;
    Sim.EventsExecuted = 2;
    RprtFileName = "C:\\RUNS\\A B.RPT";
    DataFileName = "D:ECO.DAT";
  }
  void TearDown() override { ResetAll(); }

  // Writes into a string through WriteErrorReport, which returns, unlike ERRORREPORT, which ends
  // the program.
  static std::string Report(std::int16_t code) {
    StringOut out;
    WriteErrorReport(out, code);
    return out.text();
  }
  // Sets the pointer and the CalendarMade flag together. The entries are handed over as raw
  // pointers and the fixture keeps none of them.
  static void MakeCalendar(int entries) {
    Sim.CalendarPtr = new EventCalendar;
    CalendarMade = true;
    for (int i = 0; i < entries; ++i) Sim.CalendarPtr->Append(new CalendarEntry);
  }
};

struct CodeCase {
  int code;
  std::vector<std::string> lines;
  // GoogleTest finds this friend by argument-dependent lookup and prints a failing case as, say,
  // "code 5".
  friend void PrintTo(const CodeCase& c, std::ostream* os) { *os << "code " << c.code; }
};

class ErrorReportCodes : public ErrorReport, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ErrorReportCodes, WritesTheHeadThenTheMessageLines) {
  const CodeCase& c = GetParam();
  // The whole text is compared, so an extra line after the message fails too.
  EXPECT_EQ(Report(static_cast<std::int16_t>(c.code)), Head("    0", "54321", false) + Lines(c.lines));
}

// The printed number is 1000 plus the code: 7 gives 1007. Code 0 has a wording of its own. 32767
// is the largest value the 16-bit parameter holds, so the cast in the test changes no code listed
// here.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorReportCodes,
    ::testing::Values(
        CodeCase{0, {"UNDEFINED VELK PROCESSOR ERROR 1000"}},
        CodeCase{1, {"VELK PROCESSOR ERROR  1001 SUB:CONTROL, VAR:nsim NEGATIVE OR ZERO VALUE."}},
        CodeCase{2, {"VELK PROCESSOR ERROR  1002 SUB:SORT, VAR:nsim VALUE GT 100."}},
        CodeCase{3, {"VELK PROCESSOR ERROR  1003 SUB:REMOVE, VAR:INDEX IS NIL."}},
        CodeCase{4, {"VELK PROCESSOR ERROR  1004 SUB:SCHEDUL, VAR:DT NEGATIVE VALUE"}},
        CodeCase{5, {"VELK PROCESSOR ERROR  1005 SUB:SCHEDUL, VAR:maxcal", "MEMORY EXHAUSTED. NO ROOM FOR EVENT."}},
        CodeCase{6,
                 {"VELK PROCESSOR ERROR  1006 SUB:SCHEDUL, VAR:maxcal", "MEMORY EXHAUSTED. NO ROOM FOR ATTRIBUTES."}},
        CodeCase{7,
                 {"VELK PROCESSOR ERROR  1007 SUB:REMOVE, VAR:atb", "TOO MANY ATTRIBUTES FOR EVENT IN CALENDAR."}},
        CodeCase{8, {"VELK PROCESSOR ERROR  1008 RprtFileName INVALID", "UNABLE TO OPEN FILE: \"C:\\RUNS\\A B.RPT\""}},
        CodeCase{9, {"VELK PROCESSOR ERROR  1009 DataFileName INVALID", "UNABLE TO OPEN FILE: \"D:ECO.DAT\""}},
        CodeCase{10,
                 {"VELK PROCESSOR ERROR  1010 ILLEGAL STATE EVENT",
                  "ONLY DD(\xF9) OR SS(\xF9) VARIABLES CAN BE CHECKED FOR THRESHOLDS"}},
        // Codes without a message are not refused; they have no message lines.
        CodeCase{-1, {}}, CodeCase{15, {}}, CodeCase{1000, {}}, CodeCase{32767, {}}),
    test_names::ByPrint{});

TEST_F(ErrorReport, CountsTheCalendarsEntriesWhenThereIsOne) {
  MakeCalendar(3);
  EXPECT_EQ(Report(4), Head("    3", "54321", true) + Lines({"VELK PROCESSOR ERROR  1004 SUB:SCHEDUL, VAR:DT NEGATIVE VALUE"}));
  // Clear empties the calendar but leaves it in place, so the line with the current number stays
  // and shows 0.
  Sim.CalendarPtr->Clear();
  EXPECT_EQ(Report(-1), Head("    0", "54321", true));
}

// 1234 is padded to " 1234", while the eight digits of 67108864 widen the field and are not cut.
TEST_F(ErrorReport, FreeMemoryTakesFiveColumnsOrMore) {
  Heap.Reset(1234);
  EXPECT_EQ(Report(-1), Head("    0", " 1234", false));
  Heap.Reset(67108864);
  EXPECT_EQ(Report(-1), Head("    0", "67108864", false));
}

class ErrorReportEnd : public ErrorReport {
 protected:
  // A failed assertion here makes GoogleTest skip the test body, so no test writes files without
  // its scratch directory.
  void SetUp() override {
    ErrorReport::SetUp();
    dir_ = test_files::MakeScratchDir("velk_err");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    ErrorReport::TearDown();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(ErrorReportEnd, AppendsToTheReportFileClosesBothAndEndsTheProgram) {
  ASSERT_TRUE(ReportFile.Create((dir_ / "ECO.RPT").string()));
  ASSERT_TRUE(DataFile.Create((dir_ / "ECO.DAT").string()));
  // Text already in the report must survive: the error report is added behind it.
  ReportFile << "an earlier run\r\n";
  DataFile << "recorded\r\n";
  MakeCalendar(1);
  // EndStatusOf hands back the exit status, so the test can go on and look at the files
  // afterwards.
  const int status = EndStatusOf([] { ERRORREPORT(5); });
  EXPECT_EQ(status, kExitProcessorError);
  // Pins the number itself, which a changed constant would otherwise alter unnoticed.
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(ReportFile.IsOpen());
  EXPECT_FALSE(DataFile.IsOpen());
  const std::string report = ReadFile(dir_ / "ECO.RPT");
  const std::string expected =
      "an earlier run\r\n" + Head("    1", "54321", true) +
      Lines({"VELK PROCESSOR ERROR  1005 SUB:SCHEDUL, VAR:maxcal", "MEMORY EXHAUSTED. NO ROOM FOR EVENT."});
  // Only the beginning is compared; text after the message lines is left open. A report that is
  // too short still fails, as substr then returns less than expected.
  EXPECT_EQ(report.substr(0, expected.size()), expected);
  EXPECT_EQ(ReadFile(dir_ / "ECO.DAT"), "recorded\r\n");
}

TEST_F(ErrorReportEnd, WithoutAReportFileTheReportGoesToStandardError) {
  // The parent directory does not exist, so this file cannot be opened or created.
  RprtFileName = (dir_ / "no such dir" / "X.RPT").string();
  ::testing::internal::CaptureStderr();
  const int status = EndStatusOf([] { ERRORREPORT(8); });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  const std::string expected =
      Head("    0", "54321", false) +
      Lines({"VELK PROCESSOR ERROR  1008 RprtFileName INVALID", "UNABLE TO OPEN FILE: \"" + RprtFileName.str() + "\""});
  EXPECT_EQ(err.substr(0, expected.size()), expected);
  EXPECT_FALSE(DataFile.IsOpen());
  // The failed attempt must leave nothing behind, neither the missing directory nor a file.
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace velk
