// The summary report (its heading lines, counts and the table of final
// values), and the report file of whole ECO runs: one run against its golden
// file, two runs in one program start, and the runs whose switches leave
// parts out.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "base/clock.hpp"
#include "base/runtime_error.hpp"
#include "base/text_file.hpp"
#include "executive/run_driver.hpp"
#include "model/eco_model.hpp"
#include "program/program_entry.hpp"
#include "program_end.hpp"
#include "report_fixture.hpp"
#include "reports/summary_report.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"
#include "test_names.hpp"

namespace velk {
namespace {

namespace fs = std::filesystem;
using report_test::B;
using report_test::kVersionLines;
using report_test::ReadFile;

// Adds nothing to the common fixture; it names the plain test and is the base that the
// parameterised fixtures below share.
class SummaryReport : public report_test::ReportFixture {};

// Starts with a form feed, so a summary opens a new page. The expected texts are spelled out to
// the last blank and CR LF, with B(n) for a run of n blanks.
const std::string kSummaryTitle =
    "\f\r\n\r\n" + B(24) + "    V E L K   S U M M A R Y   R E P O R T\r\n" + kVersionLines;
const std::string kTableHeading = "\r\n\r\n" + B(10) + "**STATE AND DERIVATIVE VARIABLES***\r\n\r\n" +
                                  "              (I)        SS(I)            DD(I)\r\n";

// The figures come in as text already padded to five places, so a change of field width in the
// report shows up as a mismatch.
std::string Counts(const char* scheduled, const char* remaining, const char* executed, const char* stateEvents) {
  return B(10) + "NUMBER OF EVENTS SCHEDULED  " + scheduled + "\r\n" +  //
         B(10) + "NUMBER OF EVENTS REMAINING  " + remaining + "\r\n" +  //
         B(10) + "NUMBER OF EVENTS EXECUTED   " + executed + "\r\n" +   //
         B(10) + "NUMBER OF S.EVENTS EXECUTED " + stateEvents + "\r\n";
}

// ---------------------------------------------------------------------------
// A run's summary, with and without equations and the model's own lines.

std::string gSummaryHookText;
// Set back to 0 by the test, because the cases share it when they run in one process.
int gSummaryHookCalls = 0;
void TestSummaryHook() {
  ++gSummaryHookCalls;
  ReportFile << gSummaryHookText;
}

// Goes after StartRun, so that these values are the ones the summary prints. The event figures
// agree with the two calendar entries the test adds: 7 scheduled less 5 executed leaves 2.
void PondResults() {
  SimCommon& s = Sim;
  s.ProjectTitle = "POND";
  s.UserName = "J. SMITH";
  s.RunNumber = 3;
  s.ProjectDate = DayNumber(2003, 3, 7);
  s.TNOW = 12.5;
  s.EventsScheduled = 7;
  s.EventsExecuted = 5;
  s.StateEventsExecuted = 1;
  s.NumDD = 1;
  s.NumSS = 1;
  // Kept by hand as NumDD + NumSS, 1 + 1 = 2, so rows 1 and 2 are the whole table.
  s.NumEquations = 2;
  SS(1) = -1.5;
  DD(1) = 98765432.1;
  SS(2) = 123456.7;
  DD(2) = -0.25;
  SS(3) = DD(3) = 9.0;  // beyond the equations: not shown
}

// Must stand below kSummaryTitle: strings built at run time at namespace scope are initialised in
// their order of definition within a source file. The day 2003, 3, 7 prints as 03/07/03.
const std::string kPondHead = kSummaryTitle +                                                            //
                              B(10) + "SIMULATION PROJECT: POND" + B(11) + "        BY: J. SMITH\r\n" +  //
                              B(10) + "DATE:" + B(15) + "03/07/03" + B(15) + "RUN NUMBER:    3\r\n" +    //
                              B(10) + "SIM-TIME AT COMPLETION: " + "   12.500000\r\n" + "\r\n\r\n" +
                              Counts("    7", "    2", "    5", "    1");
// The value columns are 12 wide with four decimals. 98765432.1 needs 13 characters, so its row
// grows by one instead of losing a digit.
const std::string kPondTable = kTableHeading +                                                     //
                               B(12) + "   1" + B(5) + "     -1.5000" + B(4) + "98765432.1000\r\n" +  //
                               B(12) + "   2" + B(5) + " 123456.7000" + B(4) + "     -0.2500\r\n";

struct PondCase {
  const char* name;
  bool equations;
  const char* hookText;  // nullptr: no hook registered
  // Googletest finds this by argument-dependent lookup and prints the name, not the bytes of the
  // struct, when a case fails.
  friend void PrintTo(const PondCase& c, std::ostream* os) { *os << c.name; }
};

class SummaryOfARun : public SummaryReport, public ::testing::WithParamInterface<PondCase> {};

TEST_P(SummaryOfARun, WritesCountsTableAndHookLines) {
  const PondCase& c = GetParam();
  gSummaryHookCalls = 0;
  if (c.hookText != nullptr) {
    gSummaryHookText = c.hookText;
    Hooks.SummaryHook = TestSummaryHook;
  }
  StartRun();
  PondResults();
  AddEntries(2);
  // Has to follow PondResults, which sets these counts to 1, 1 and 2. SS and DD keep their values,
  // so a missing table is due to the counts and not to empty arrays.
  if (!c.equations) Sim.NumDD = Sim.NumSS = Sim.NumEquations = 0;
  // No line end here: the summary must append to what the report holds, its form feed directly
  // after this text.
  ReportFile << "BEFORE";
  SUMMARYREPORT();
  EXPECT_EQ(Report(), "BEFORE" + kPondHead + (c.equations ? kPondTable : "") + (c.hookText ? c.hookText : ""));
  EXPECT_EQ(gSummaryHookCalls, c.hookText != nullptr ? 1 : 0);
}

// The hook texts differ in margin and line ends because the report must pass them on unaltered.
// The lambda supplies the test names, which googletest wants unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryOfARun,
    ::testing::Values(PondCase{"WithEquations", true, nullptr}, PondCase{"WithoutEquations", false, nullptr},
                      PondCase{"HookLinesAfterTheTable", true, "          MODEL SUMMARY LINE\r\n"},
                      PondCase{"HookLinesAfterTheCounts", false, "MODEL LINE\r\n\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// The project and run lines: the title padded to 15 characters so that
// "        BY: " begins in column 46; the run number in width 5.

struct HeadingCase {
  const char* title;
  std::int16_t run;
  // Both lack the margin of ten blanks and the line end, which the test adds.
  std::string projectLine, dateLine;
  friend void PrintTo(const HeadingCase& c, std::ostream* os) { *os << '"' << c.title << "\", run " << c.run; }
};

class SummaryHeading : public SummaryReport, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(SummaryHeading, PadsTheTitleAndRightJustifiesTheRun) {
  const HeadingCase& c = GetParam();
  StartRun();
  Sim.ProjectTitle = c.title;
  Sim.UserName = "USER";
  Sim.RunNumber = c.run;
  SUMMARYREPORT();
  // The margin of 10, the 20 characters of "SIMULATION PROJECT: " and the 15 of the title make 45,
  // which puts the user's part in column 46.
  const std::string lines = kSummaryTitle + B(10) + c.projectLine + "\r\n" + B(10) + c.dateLine + "\r\n" + B(10) +
                            "SIM-TIME AT COMPLETION:     0.000000\r\n";
  const std::string r = Report();
  // Compares the leading lines alone, not the counts after them. If the report is shorter, substr
  // returns what there is and the comparison fails.
  EXPECT_EQ(r.substr(0, lines.size()), lines);
}

// Stops before the number, so that a case can append it in its own width.
const std::string kDate = "DATE:" + B(15) + "10/15/91" + B(15) + "RUN NUMBER:";

// The first title fills its 15 places exactly and the empty one becomes 15 blanks. Run 32767 fills
// the width of 5, while -32768 takes six characters and lengthens the line rather than being cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryHeading,
    ::testing::Values(
        HeadingCase{"ABCDEFGHIJKLMNO", 1, "SIMULATION PROJECT: ABCDEFGHIJKLMNO        BY: USER", kDate + "    1"},
        HeadingCase{"", 3, "SIMULATION PROJECT: " + B(15) + "        BY: USER", kDate + "    3"},
        HeadingCase{"PROJECT/NO", -7, "SIMULATION PROJECT: PROJECT/NO" + B(5) + "        BY: USER", kDate + "   -7"},
        HeadingCase{"Q", 32767, "SIMULATION PROJECT: Q" + B(14) + "        BY: USER", kDate + "32767"},
        HeadingCase{"R", -32768, "SIMULATION PROJECT: R" + B(14) + "        BY: USER", kDate + "-32768"}),
    test_names::ByPrint{});

// ---------------------------------------------------------------------------
// More equations than the arrays hold: rows 1 to 100, then one line for the
// rest.

struct LongTableCase {
  std::int16_t numDD, numSS;
  std::string after100;  // what follows row 100
  friend void PrintTo(const LongTableCase& c, std::ostream* os) { *os << c.numDD << " DD, " << c.numSS << " SS"; }
};

class LongTable : public SummaryReport, public ::testing::WithParamInterface<LongTableCase> {};

TEST_P(LongTable, StopsAtTheLastArrayIndex) {
  const LongTableCase& c = GetParam();
  StartRun();
  Sim.NumDD = c.numDD;
  Sim.NumSS = c.numSS;
  // Adding two int16_t values gives an int, hence the cast; the largest case, 100 + 100 = 200,
  // fits.
  Sim.NumEquations = static_cast<std::int16_t>(c.numDD + c.numSS);
  // Opposite signs tell the two columns apart, and a value equal to its index reveals a row out of
  // place.
  for (int i = 1; i <= kMaxEquations; ++i) {
    SS(i) = i;
    DD(i) = -i;
  }
  SUMMARYREPORT();
  const std::string r = Report();
  const std::size_t table = r.find(kTableHeading);
  // Fatal, because npos plus the heading's size would wrap round and cut the text at a wrong
  // place.
  ASSERT_NE(table, std::string::npos) << r;
  std::string rows = r.substr(table + kTableHeading.size());
  const std::string row99 = B(12) + "  99" + B(5) + "     99.0000" + B(4) + "    -99.0000\r\n";
  const std::string row100 = B(12) + " 100" + B(5) + "    100.0000" + B(4) + "   -100.0000\r\n";
  // A row is 12 + 4 + 5 + 12 + 4 + 12 + 2 = 51 characters, so 100 rows take 5100. This comes first
  // because substr at 98 * 51 = 4998 would throw on a text shorter than that.
  ASSERT_EQ(rows.size(), 100 * row100.size() + c.after100.size()) << rows;
  EXPECT_EQ(rows.substr(98 * row100.size()), row99 + row100 + c.after100);
}

// With exactly 100 equations no closing line is due; 102 and 200 must name the range left out,
// from 101 to the total.
INSTANTIATE_TEST_SUITE_P(
    Counts, LongTable,
    ::testing::Values(LongTableCase{100, 0, ""},
                      LongTableCase{100, 2, B(12) + "EQUATIONS 101 TO 102 HAVE NO VALUES: SS AND DD HOLD 100\r\n"},
                      LongTableCase{100, 100, B(12) + "EQUATIONS 101 TO 200 HAVE NO VALUES: SS AND DD HOLD 100\r\n"}),
    test_names::ByPrint{});

// ---------------------------------------------------------------------------
// The summary that closes the error report of a failure at program start,
// before any calendar exists.

TEST_F(SummaryReport, AtAnErrorBeforeTheFirstRunCountsNoCalendar) {
  // The directory does not exist, so the data file cannot be opened and the start fails, while the
  // report file can still take the error report.
  DataFileName = "no_such_dir/ECO.DAT";
  const int status = EndStatusOf(RUNDRIVER);
  EXPECT_NE(status, -1) << "the error report ends the program";
  // Confirms the condition under test: with no calendar to count, the remaining events must still
  // print as 0.
  EXPECT_EQ(Sim.CalendarPtr, nullptr);
  const std::string summary = kSummaryTitle +                                                                  //
                              B(10) + "SIMULATION PROJECT: PROJECT/NO" + B(5) + "        BY: ---NAME---\r\n" +  //
                              B(10) + kDate + "    1\r\n" +                                                    //
                              B(10) + "SIM-TIME AT COMPLETION:     0.000000\r\n\r\n\r\n" +
                              Counts("    0", "    0", "    0", "    0");
  const std::string r = ReadFile(dir_ / "ECO.RPT");
  // The error text comes first, so only the tail is compared. The sizes are unsigned, and a
  // shorter report would make the subtraction below wrap round.
  ASSERT_GE(r.size(), summary.size());
  EXPECT_EQ(r.substr(r.size() - summary.size()), summary);
}

// ---------------------------------------------------------------------------
// The report file of ECO runs.

class EcoReportFile : public report_test::ReportFixture {
 protected:
  static std::string Golden() {
    const std::string g = ReadFile(fs::path(VELK_GOLDEN_DIR) / "eco_default.rpt");
    // EXPECT and not ASSERT, since a fatal assertion needs a function returning void. The caller
    // goes on with the empty text.
    EXPECT_FALSE(g.empty()) << "golden file missing";
    return g;
  }
  // The ECO model's routines with a test set-up in place of the menu.
  static void UseEco(Proc menu) {
    // Takes over the three routines by hand, so that a test can call RUNDRIVER directly without
    // going through RunProgram.
    const ModelDefinition m = eco::Model();
    Hooks.EventHook = m.EventHook;
    Hooks.InitHook = m.InitHook;
    Hooks.DerivHook = m.DerivHook;
    Hooks.MenuHook = menu;
  }
  // text with its one occurrence of from changed to to.
  static std::string Changed(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // A second occurrence would leave it unclear which one was meant. If the first search failed,
    // at + 1 wraps to 0 and this finds nothing either, so one failure is reported.
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    // replace would throw at npos, so a missing pattern returns the text as it was.
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  }
};

// eco_default.rpt is written piece by piece from the report layouts (today
// is 15 October 1991, the budget's 67108856 free bytes); only the figures of
// the run itself, the time 2.025 and the final SS and DD values, were taken
// from the program, and an independent fixed-step integration of the model
// to t = 2.025 agrees with them to all four decimals.
TEST_F(EcoReportFile, DefaultBatchRunMatchesTheGoldenReport) {
  // Writable arrays, because argv holds char* and string literals are const. The closing nullptr
  // is not part of the count of 2.
  char prog[] = "eco", batch[] = "--batch";
  char* argv[] = {prog, batch, nullptr};
  EXPECT_EQ(RunProgram(2, argv, eco::Model()), kExitOk);
  EXPECT_EQ(ReadFile(dir_ / "ECO.RPT"), Golden());
}

// Stands in for the menu and raises the count during run 1; in a later run it changes nothing.
void SecondRunToo() {
  if (Sim.RunNumber == 1) Sim.NumberOfRuns = 2;
}

TEST_F(EcoReportFile, TwoRunsFollowOneAnotherInTheOneFile) {
  UseEco(SecondRunToo);
  RUNDRIVER();
  const std::string one = Golden();
  // The process heading and the summary space the run number differently, so each pattern occurs
  // once. All else must be equal, which also shows that nothing of run 1 carries over into the
  // figures of run 2.
  const std::string two = Changed(Changed(one, "RUN NUMBER:1\r\n", "RUN NUMBER:2\r\n"), "RUN NUMBER:    1\r\n",
                                  "RUN NUMBER:    2\r\n");
  EXPECT_EQ(ReadFile(dir_ / "ECO.RPT"), one + two);
}

void AllSwitchesOff() { Sim.EchoInput = Sim.RunSimulation = Sim.PrintSummary = false; }

TEST_F(EcoReportFile, WithAllSwitchesOffARunWritesNothing) {
  UseEco(AllSwitchesOff);
  RUNDRIVER();
  // Checked apart from the contents, since an empty text alone might also mean that no file was
  // made.
  EXPECT_TRUE(fs::exists(dir_ / "ECO.RPT"));
  EXPECT_EQ(ReadFile(dir_ / "ECO.RPT"), "");
  EXPECT_EQ(ReadFile(dir_ / "ECO.DAT"), "");
}

void NoExecution() { Sim.RunSimulation = false; }

TEST_F(EcoReportFile, WithoutExecutionTheHeadingIsFollowedByTheSummaryOfTheStart) {
  UseEco(NoExecution);
  RUNDRIVER();
  const std::string golden = Golden();
  const std::string heading = "V E L K   P R O C E S S   R E P O R T\r\n" + kVersionLines;
  const std::size_t echoEnd = golden.find(heading);
  ASSERT_NE(echoEnd, std::string::npos);
  // The echo is kept up to and including the process heading. "NO " carries a blank to fill the
  // three places of "YES".
  const std::string echo =
      Changed(Changed(golden.substr(0, echoEnd + heading.size()), "EXECUTE SIMULATION:   " + B(15) + "YES",
                      "EXECUTE SIMULATION:   " + B(15) + "NO "),
              "EXECUTION WILL BE ATTEMPTED", "EXECUTION WILL NOT BE ATTEMPTED");
  // Nothing was integrated: the clock is at 0, SS holds the model's initial
  // values and DD is still 0.
  const std::string summary =
      kSummaryTitle +                                                                                 //
      B(10) + "SIMULATION PROJECT: PROJECT/NO" + B(5) + "        BY: ---NAME---\r\n" +                 //
      B(10) + kDate + "    1\r\n" +                                                                   //
      B(10) + "SIM-TIME AT COMPLETION:     0.000000\r\n\r\n\r\n" + Counts("    0", "    0", "    0", "    0") +
      kTableHeading +                                                                                 //
      B(12) + "   1" + B(5) + "      0.8300" + B(4) + "      0.0000\r\n" +                           //
      B(12) + "   2" + B(5) + "      0.0030" + B(4) + "      0.0000\r\n" +                           //
      B(12) + "   3" + B(5) + "      0.0001" + B(4) + "      0.0000\r\n" +                           //
      B(12) + "   4" + B(5) + "      0.0000" + B(4) + "      0.0000\r\n" +                           //
      B(12) + "   5" + B(5) + "      0.0000" + B(4) + "      0.0000\r\n" +                           //
      B(12) + "   6" + B(5) + "      0.0000" + B(4) + "      0.0000\r\n";
  // The summary must follow the process heading directly, with no line of a run between them.
  EXPECT_EQ(ReadFile(dir_ / "ECO.RPT"), echo + summary);
  EXPECT_EQ(ReadFile(dir_ / "ECO.DAT"), "");
}

}  // namespace
}  // namespace velk
