// The echo report: its sections as the set-up brings them, the state-event
// and recorded-variable rows, the heading lines, the calendar storage
// estimate and the end of the report with the model's own lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/memory_budget.hpp"
#include "base/text_file.hpp"
#include "config/config_file.hpp"
#include "report_fixture.hpp"
#include "reports/echo_report.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"

namespace velk {
namespace {

using report_test::B;
using report_test::kVersionLines;

// Runs ECHOREPORT on hand-made set-ups and compares the text it writes with expected strings kept
// here. Each test calls StartRun, puts its case's values into the global Sim, calls ECHOREPORT and
// reads the result back through Report(). The section tests compare the whole report, built from
// the constants below in report order; the others compare one row, the opening lines, the calendar
// block or the tail. The cases are tables of structs fed to parameterized tests, so a new case is
// normally a new table row with its expected text.
class EchoReport : public report_test::ReportFixture {};

// ---------------------------------------------------------------------------
// A set-up with something in every section, and its sections as text.

void PondSetUp() {
  // The values here and the kPond strings below are two halves of one example: a change on either
  // side needs its match on the other. The date, the run number, the YES switches and the data
  // file name are not set here, so the strings take those from the state StartRun leaves.
  SimCommon& s = Sim;
  s.ProjectTitle = "POND STUDY";
  s.UserName = "J. SMITH";
  s.SecondaryPriority = 2;
  s.NumDD = 2;
  s.NumSS = 1;
  s.NumEquations = 3;
  s.RecordDelta = 0.5;
  s.MaxStep = 0.25;
  s.MinStep = 0.001;
  s.AbsError = 0.0001;
  s.RelError = 0.002;
  s.StartTime = 5.0;
  s.EndTime = 12.75;
  // Differs from StartTime on purpose of the check: the time row in kRecordedHead must show 1.25
  // and the initialization section 5.0, so a mix-up of the two would be seen.
  s.TNOW = 1.25;
  // Makes a calendar entry 24 + 4 x 12 = 72 bytes, the divisor behind the estimate in
  // kPondCalendar.
  s.NumAttributes = 4;

  s.NumStateEvents = 2;
  // Prints as "SS(  3)", " + " and "C=       2.5000": variable kind 1 gives SS, direction 2 gives
  // a plus, and threshold kind 3 selects a constant, which is why SetThresholdValue is used here
  // and SetThresholdIndex for the second event.
  StateEventSpec& e1 = s.StateEvents(1);
  e1.EventCode = 42;
  e1.VarKind = 1;
  e1.VarIndex = 3;
  e1.Direction = 2;
  e1.ThresholdKind = 3;
  e1.SetThresholdValue(2.5);
  e1.Tolerance = 0.01;
  StateEventSpec& e2 = s.StateEvents(2);
  e2.EventCode = -7;
  e2.VarKind = 0;
  e2.VarIndex = 12;
  e2.Direction = 1;
  e2.ThresholdKind = 1;
  e2.SetThresholdIndex(5);
  e2.Tolerance = 0;

  // The count includes slot 1, the time, whose row is expected without being filled in here; the
  // model's own variables therefore start at slot 2.
  s.NumRecorded = 3;
  s.RecordedVars(2).VarKind = 2;
  s.RecordedVars(2).VarIndex = 4;
  s.RecordedVars(2).Title = "Rain";
  s.RecordedVars(3).VarKind = 0;
  s.RecordedVars(3).VarIndex = 100;
  // Exactly 15 characters, so it fills the identifier column with nothing to spare; "Rain" above
  // covers the padded case.
  s.RecordedVars(3).Title = "Outflow rate 15";
  XX(4) = -1.5;
  // Index 100 lies beyond NumDD = 2, and the row is still expected to show the stored value. Five
  // decimals turn 123.456789 into 123.45679.
  DD(100) = 123.456789;
}

const std::string kPondHead = "\r\n\r\n" + B(24) + "    V E L K   E C H O   R E P O R T\r\n" + kVersionLines + B(10) +
                              "SIMULATION PROJECT: POND STUDY" + B(13) + "BY: J. SMITH\r\n" + B(10) + "DATE 10/15/91" +
                              B(30) + "RUN NUMBER:1\r\n\r\n";

const std::string kPondGeneral = B(10) + "GENERAL OPTIONS\r\n" +                          //
                                 B(16) + "LIST INPUT STATEMENTS:" + B(15) + "YES\r\n" +     //
                                 B(16) + "EXECUTE SIMULATION:   " + B(15) + "YES\r\n" +     //
                                 B(16) + "PRINT SUMMARY REPORT: " + B(15) + "YES\r\n" +     //
                                 B(16) + "SECONDARY CALENDAR PRIORITY:" + B(9) + "LEF \r\n" +  //
                                 "\r\n";

// Counts are three wide and reals sixteen wide with six decimals. The fillers make the units
// digits line up: 23 + 15 + 3 = 41 for a count, and 25 + 7 + 9 = 41 for the save-point time.
const std::string kPondContinuous = B(10) + "CONTINUOUS VARIABLES\r\n" +                                  //
                                    B(16) + "NUMBER OF DD EQUATIONS:" + B(15) + "  2\r\n" +                //
                                    B(16) + "NUMBER OF SS EQUATIONS:" + B(15) + "  1\r\n" +                //
                                    B(16) + "TIME BETWEEN SAVE POINTS:" + B(7) + "        0.500000\r\n" +  //
                                    B(16) + "MAXIMUM STEP SIZE:" + B(14) + "        0.250000\r\n" +        //
                                    B(16) + "MINIMUM STEP SIZE:" + B(14) + "        0.001000\r\n" +        //
                                    B(16) + "ABSOLUTE ERROR LIMIT:" + B(11) + "        0.000100\r\n" +     //
                                    B(16) + "RELATIVE ERROR LIMIT:" + B(11) + "        0.002000\r\n" +     //
                                    "\r\n";

const std::string kStateHeading =
    B(10) + "STATE EVENTS\r\n" +  //
    B(16) + "         EVENT   CROSSING   DIRECTION     THRESHOLD VALUE   TOLERANCE\r\n" +
    B(16) + "NUMBER   CODE    VARIABLE   OF CROSSING   OR VARIABLE       OF CROSSING\r\n" +
    B(16) + "------   -----   --------   -----------   ---------------   -----------\r\n";

// The tolerance starts one column further left after a variable threshold (3 + 3 + 1 + 9 = 16)
// than after a constant (3 + 12 + 2 = 17). The strings hold that difference, so lining the two
// rows up here would break the match.
const std::string kPondStates =
    kStateHeading +
    B(17) + "    1" + B(3) + "   42" + B(3) + "SS(  3)" + B(8) + " + " + B(7) + "C= " + "      2.5000" + B(2) +
    "      0.0100\r\n" +  //
    B(17) + "    2" + B(3) + "   -7" + B(3) + "DD( 12)" + B(8) + " - " + B(7) + "SS(" + "  5" + ")" + B(9) +
    "      0.0000\r\n";

// Carries row 1, the time, as well as the headings, because that row is present whenever the
// section is. This lets the kTimeOnly case use the string by itself.
const std::string kRecordedHead = "\r\n\r\n" + B(10) + "RECORDED VARIABLES\r\n\r\n" + B(16) +
                                  "RECORDED VARIABLES SAVED TO FILE: [ECO.DAT]\r\n" + B(16) +
                                  "NUMBER    RECORDED VARIABLE    IDENTIFIER         INITIAL VALUE\r\n" + B(16) +
                                  "------    -----------------    ---------------    -------------\r\n" + B(16) +
                                  "    1           TNEXT          TIME              " + "       1.25000\r\n";

const std::string kPondRecordedRows =
    B(16) + "    2" + B(10) + "XX(  4)" + B(9) + "Rain" + B(11) + B(3) + "      -1.50000\r\n" +  //
    B(16) + "    3" + B(10) + "DD(100)" + B(9) + "Outflow rate 15" + B(3) + "     123.45679\r\n";

const std::string kPondInit = "\r\n\r\n" + B(10) + "INITIALIZATION OPTIONS\r\n" + B(16) +
                              "BEGINNING TIME OF SIMULATION:   " + "        5.000000\r\n" + B(16) +
                              "ENDING TIME OF SIMULATION:      " + "       12.750000\r\n\r\n\r\n";

// 67108856 div (12 x 4 + 24) = 932067; 0.95 x 932067 = 885463.65.
const std::string kPondCalendar = B(10) + "CALENDAR STORAGE ALLOCATION\r\n" + B(16) +
                                  "MEMORY AVAILABLE TO CALENDAR:     " + "67108856\r\n" + B(16) +
                                  "ESTIMATED MAX CALENDAR ENTRIES:   " + " 885464\r\n";

// The echo report ends by writing this heading, so the form feed that starts the new page belongs
// to the expected text.
const std::string kProcessHeading =
    "\f\r\n\r\n" + B(24) + "V E L K   P R O C E S S   R E P O R T\r\n" + kVersionLines;

std::string ExecutionLine(bool attempted) {
  return "\r\n\r\n" + B(10) + (attempted ? "EXECUTION WILL BE ATTEMPTED" : "EXECUTION WILL NOT BE ATTEMPTED") + "\r\n";
}

struct SectionCase {
  const char* name;
  // Applied after PondSetUp to take something away from the full example; nullptr leaves it whole.
  void (*change)();
  bool continuous, states;
  // kNone drops the section with its headings, kTimeOnly keeps the headings and the time row, and
  // kAll adds the two pond rows.
  enum { kNone, kTimeOnly, kAll } recorded;
  // GoogleTest finds this by argument-dependent lookup and names the case in its messages; without
  // it, it would dump the struct's raw bytes.
  friend void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }
};

class EchoSections : public EchoReport, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(EchoSections, ComeAndGoWithTheSetUp) {
  const SectionCase& c = GetParam();
  StartRun();
  PondSetUp();
  if (c.change != nullptr) c.change();
  // Taken after the case's change and just before the report, so a difference afterwards can only
  // come from ECHOREPORT itself.
  const std::vector<std::uint8_t> before = ConfigFileBytes(Sim);
  ECHOREPORT();

  // The pieces are joined in the order the report writes them and compared as a whole, so a stray
  // blank line or a section in the wrong place fails as surely as a missing one.
  std::string expected = kPondHead + kPondGeneral;
  if (c.continuous) expected += kPondContinuous;
  if (c.states) expected += kPondStates;
  if (c.recorded != SectionCase::kNone) expected += kRecordedHead;
  if (c.recorded == SectionCase::kAll) expected += kPondRecordedRows;
  expected += kPondInit + kPondCalendar + ExecutionLine(true) + kProcessHeading;
  EXPECT_EQ(Report(), expected);
  EXPECT_EQ(ConfigFileBytes(Sim), before) << "the echo report only reads the set-up";
}

// Clears the total along with its two parts, keeping NumEquations equal to NumDD + NumSS. The two
// state events stay in the set-up, yet their section is expected to vanish.
void NoEquations() { Sim.NumDD = Sim.NumSS = Sim.NumEquations = 0; }
void NoStateEvents() { Sim.NumStateEvents = 0; }
void NoRecorded() { Sim.NumRecorded = 0; }
void TimeOnly() { Sim.NumRecorded = 1; }
// Leaves NumStateEvents at 2: having no equations is enough to hide that section.
void NothingButOptions() {
  NoEquations();
  NoRecorded();
}

// The last argument turns each case name into part of the test name, so names must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    SetUps, EchoSections,
    ::testing::Values(SectionCase{"Everything", nullptr, true, true, SectionCase::kAll},
                      SectionCase{"NoEquationsHidesTheStateEventsToo", NoEquations, false, false, SectionCase::kAll},
                      SectionCase{"NoStateEvents", NoStateEvents, true, false, SectionCase::kAll},
                      SectionCase{"NoRecordedVariables", NoRecorded, true, true, SectionCase::kNone},
                      SectionCase{"OnlyTheTimeIsRecorded", TimeOnly, true, true, SectionCase::kTimeOnly},
                      SectionCase{"NothingButTheOptions", NothingButOptions, false, false, SectionCase::kNone}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// One state event's row, for the kinds of crossing and threshold.

struct StateRowCase {
  const char* name;
  StateEventSpec event;
  double threshold;  // the constant, for threshold kind 3
  std::string row;
  friend void PrintTo(const StateRowCase& c, std::ostream* os) { *os << c.name; }
};

class StateEventRows : public EchoReport, public ::testing::WithParamInterface<StateRowCase> {};

// Finds the row by position: it starts right after the fixed heading and runs through the next
// line end, whose two characters are included because the expected rows carry them.
TEST_P(StateEventRows, AreWrittenPieceByPiece) {
  const StateRowCase& c = GetParam();
  StartRun();
  // One equation is needed for the state-event section to appear at all, as the NoEquations case
  // above shows.
  Sim.NumDD = 1;
  Sim.NumEquations = 1;
  Sim.NumStateEvents = 1;
  Sim.StateEvents(1) = c.event;
  // Event() leaves the threshold of kind 3 unset, so the constant is stored here, after the copy
  // that would otherwise overwrite it.
  if (c.event.ThresholdKind == 3) Sim.StateEvents(1).SetThresholdValue(c.threshold);
  ECHOREPORT();
  const std::string r = Report();
  const std::size_t at = r.find(kStateHeading);
  // Must stop the test: adding the heading's size to npos would wrap around to a meaningless row
  // position.
  ASSERT_NE(at, std::string::npos) << r;
  const std::size_t rowAt = at + kStateHeading.size();
  EXPECT_EQ(r.substr(rowAt, r.find("\r\n", rowAt) + 2 - rowAt), c.row);
}

StateEventSpec Event(std::int16_t code, std::uint8_t kind, std::uint16_t index, std::uint8_t direction,
                     std::uint8_t thresholdKind, std::uint16_t thresholdIndex, double tolerance) {
  StateEventSpec e;
  e.EventCode = code;
  e.VarKind = kind;
  e.VarIndex = index;
  e.Direction = direction;
  e.ThresholdKind = thresholdKind;
  // For kind 3 the index argument is ignored; the cases pass 0 there and give the constant
  // separately.
  if (thresholdKind != 3) e.SetThresholdIndex(thresholdIndex);
  e.Tolerance = tolerance;
  return e;
}

const std::string kRowStart = B(17) + "    1" + B(3);

// Between them the rows cover directions 0, 1 and 2 ("+/-", " - ", " + ") and threshold kinds 0 to
// 3 (DD, SS, XX, constant). Two check number formatting: 12345678.0000 needs 13 characters and
// widens its 12-wide field instead of being cut, and 0.03125, an exact tie at four decimals, must
// round up to 0.0313, where rounding half to even would give 0.0312.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, StateEventRows,
    ::testing::Values(
        StateRowCase{"ConstantThreshold", Event(42, 1, 3, 2, 3, 0, 0.01), 2.5,
                     kRowStart + "   42" + B(3) + "SS(  3)" + B(8) + " + " + B(7) + "C= " + "      2.5000" + B(2) +
                         "      0.0100\r\n"},
        StateRowCase{"VariableThreshold", Event(-7, 0, 12, 1, 1, 5, 0), 0,
                     kRowStart + "   -7" + B(3) + "DD( 12)" + B(8) + " - " + B(7) + "SS(  5)" + B(9) +
                         "      0.0000\r\n"},
        StateRowCase{"UserValuesBothWays", Event(32767, 2, 100, 0, 2, 100, 1234567.5), 0,
                     kRowStart + "32767" + B(3) + "XX(100)" + B(8) + "+/-" + B(7) + "XX(100)" + B(9) +
                         "1234567.5000\r\n"},
        StateRowCase{"NegativeConstantAndAWideTolerance", Event(1, 0, 1, 2, 3, 0, 12345678.0), -12.125,
                     kRowStart + "    1" + B(3) + "DD(  1)" + B(8) + " + " + B(7) + "C= " + "    -12.1250" + B(2) +
                         "12345678.0000\r\n"},
        StateRowCase{"DerivativeThreshold", Event(0, 1, 7, 0, 0, 9, 0.03125), 0,
                     kRowStart + "    0" + B(3) + "SS(  7)" + B(8) + "+/-" + B(7) + "DD(  9)" + B(9) +
                         "      0.0313\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// The project and date lines and the general options.

struct HeadingCase {
  const char* name;
  const char* title;
  const char* user;
  std::int16_t run;
  CivilDate date;
  bool echo, execute, summary;
  // 0 to 3 print as FIFO, LIFO, "LEF " and "HEF ", the short ones padded to four characters.
  std::uint8_t priority;
  std::string projectLine, dateLine, switches;  // switches: the four values, joined
  friend void PrintTo(const HeadingCase& c, std::ostream* os) { *os << c.name; }
};

class EchoHeading : public EchoReport, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(EchoHeading, ShowsProjectRunAndSwitches) {
  const HeadingCase& c = GetParam();
  StartRun();
  Sim.ProjectTitle = c.title;
  Sim.UserName = c.user;
  Sim.RunNumber = c.run;
  // The set-up stores the date as a day number, while the report shows month, day and a two-digit
  // year: 2003, 3, 7 comes back as 03/07/03.
  Sim.ProjectDate = DayNumber(c.date.year, c.date.month, c.date.day);
  Sim.EchoInput = c.echo;
  Sim.RunSimulation = c.execute;
  Sim.PrintSummary = c.summary;
  Sim.SecondaryPriority = c.priority;
  ECHOREPORT();
  const std::string r = Report();
  // Cut at fixed places: three characters for each switch, which is why NO is written "NO ", and
  // the priority from position 9. "YESNO YESHEF " gives YES, "NO ", YES and "HEF ".
  const std::string v = c.switches;
  const std::string expected =
      "\r\n\r\n" + B(24) + "    V E L K   E C H O   R E P O R T\r\n" + kVersionLines +  //
      B(10) + c.projectLine + "\r\n" + B(10) + c.dateLine + "\r\n\r\n" +                  //
      B(10) + "GENERAL OPTIONS\r\n" +                                                     //
      B(16) + "LIST INPUT STATEMENTS:" + B(15) + v.substr(0, 3) + "\r\n" +                //
      B(16) + "EXECUTE SIMULATION:   " + B(15) + v.substr(3, 3) + "\r\n" +                //
      B(16) + "PRINT SUMMARY REPORT: " + B(15) + v.substr(6, 3) + "\r\n" +                //
      B(16) + "SECONDARY CALENDAR PRIORITY:" + B(9) + v.substr(9) + "\r\n\r\n";
  // Only the opening of the report is compared; what follows depends on parts of the set-up these
  // cases leave alone.
  EXPECT_EQ(r.substr(0, expected.size()), expected);
}

// The title and the filler after it add up to 23 (15 + 8, 0 + 23, 10 + 13, 1 + 22), so BY: stays
// in one column. Run numbers are not padded, as -4 and 32767 show.
INSTANTIATE_TEST_SUITE_P(
    Cases, EchoHeading,
    ::testing::Values(
        HeadingCase{"FullTitleAndOneDigitRun", "ABCDEFGHIJKLMNO", "X", 7, {1991, 10, 15}, true, true, true, 0,
                    "SIMULATION PROJECT: ABCDEFGHIJKLMNO" + B(8) + "BY: X", "DATE 10/15/91" + B(30) + "RUN NUMBER:7",
                    "YESYESYESFIFO"},
        HeadingCase{"EmptyNamesAndSwitchesOff", "", "", 123, {2003, 3, 7}, false, false, false, 1,
                    "SIMULATION PROJECT: " + B(23) + "BY: ", "DATE 03/07/03" + B(30) + "RUN NUMBER:123",
                    "NO NO NO LIFO"},
        HeadingCase{"NegativeRunAndTheLastPriority", "PROJECT/NO", "---NAME---", -4, {2000, 1, 1}, true, false,
                    true, 3, "SIMULATION PROJECT: PROJECT/NO" + B(13) + "BY: ---NAME---",
                    "DATE 01/01/00" + B(30) + "RUN NUMBER:-4", "YESNO YESHEF "},
        HeadingCase{"PriorityWithATrailingBlank", "A", "FIFTEEN CHARS..", 32767, {1999, 12, 31}, false, true, false,
                    2, "SIMULATION PROJECT: A" + B(22) + "BY: FIFTEEN CHARS..",
                    "DATE 12/31/99" + B(30) + "RUN NUMBER:32767", "NO YESNO LEF "}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// The calendar storage estimate, through the report: 24 bytes an entry and
// 12 more per attribute, 0.95 of the entries that fit, rounded.

struct StorageCase {
  // Passed to StartRun as the memory budget and expected back unchanged on the report's memory
  // line.
  std::uint32_t freeBytes;
  std::uint16_t attributes;
  const char* memory;    // width 7
  const char* estimate;  // width 7
  friend void PrintTo(const StorageCase& c, std::ostream* os) {
    *os << c.freeBytes << " free bytes, " << c.attributes << " attributes";
  }
};

class CalendarStorage : public EchoReport, public ::testing::WithParamInterface<StorageCase> {};

TEST_P(CalendarStorage, EstimatesTheEntriesThatFit) {
  const StorageCase& c = GetParam();
  StartRun(c.freeBytes);
  Sim.NumAttributes = c.attributes;
  ECHOREPORT();
  const std::string lines = B(10) + "CALENDAR STORAGE ALLOCATION\r\n" + B(16) + "MEMORY AVAILABLE TO CALENDAR:     " +
                            c.memory + "\r\n" + B(16) + "ESTIMATED MAX CALENDAR ENTRIES:   " + c.estimate + "\r\n";
  const std::string r = Report();
  // The line ends around the block tie it to its neighbours: two blank lines after the
  // initialization section, and the gap that opens the execution line.
  EXPECT_NE(r.find("\r\n\r\n\r\n" + lines + "\r\n\r\n"), std::string::npos) << r;
}

// Several budgets tell whether whole entries are counted before the 0.95 is applied. 900 / 72 is
// 12.5: cut to 12 it gives 11.4 and so 11, whereas 12.5 x 0.95 = 11.875 would print 12. Likewise
// 47 bytes would give 2 and 23 bytes 1 without the cut.
INSTANTIATE_TEST_SUITE_P(
    Budgets, CalendarStorage,
    ::testing::Values(StorageCase{900, 4, "    900", "     11"},           // 12 entries, 11.4
                      StorageCase{1512, 4, "   1512", "     20"},          // 21 entries, 19.95
                      StorageCase{47, 0, "     47", "      1"},            // 1 entry, 0.95
                      StorageCase{23, 0, "     23", "      0"},            // not one entry
                      StorageCase{100000, 100, " 100000", "     77"},      // 81 entries of 1224 bytes, 76.95
                      StorageCase{67108856, 0, "67108856", "2656392"}),  // wider than the field
    [](const auto& p) {
      return "Free" + std::to_string(p.param.freeBytes) + "With" + std::to_string(p.param.attributes);
    });

// ---------------------------------------------------------------------------
// The end of the report: the execution line, the model's own lines and the
// heading of the process report.

std::string gEchoHookText;
// The hook takes no arguments, so its text and its call count pass through globals.
int gEchoHookCalls = 0;
void TestEchoHook() {
  ++gEchoHookCalls;
  ReportFile << gEchoHookText;
}

struct EndCase {
  const char* name;
  bool execute;
  const char* hookText;  // nullptr: no hook registered
  friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

class EchoEnd : public EchoReport, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EchoEnd, ExecutionLineHookLinesThenTheProcessHeading) {
  const EndCase& c = GetParam();
  // Globals outlive a test, so the count must start again for each case.
  gEchoHookCalls = 0;
  // A case without a hook does not clear Hooks.EchoHook; it relies on none being registered when
  // the test starts, and the expected call count of 0 checks that for TestEchoHook. Registration
  // comes before StartRun, so StartRun has to leave the hook in place.
  if (c.hookText != nullptr) {
    gEchoHookText = c.hookText;
    Hooks.EchoHook = TestEchoHook;
  }
  StartRun();
  Sim.RunSimulation = c.execute;
  ECHOREPORT();
  // StartRun's default budget of 67108856 bytes with no attributes holds 2796202 entries of 24
  // bytes, and 0.95 of that rounds to 2656392.
  const std::string tail = "ESTIMATED MAX CALENDAR ENTRIES:   2656392\r\n" + ExecutionLine(c.execute) + (c.hookText ? c.hookText : "") +
                           kProcessHeading;
  const std::string r = Report();
  // Without this stop, a report shorter than the tail would make the unsigned subtraction below
  // wrap and substr throw.
  ASSERT_GE(r.size(), tail.size());
  EXPECT_EQ(r.substr(r.size() - tail.size()), tail);
  EXPECT_EQ(gEchoHookCalls, c.hookText != nullptr ? 1 : 0);
  // RunSimulation shows up twice, as this option line and as the execution line in the tail, and
  // both must agree.
  const std::string execute = B(16) + "EXECUTE SIMULATION:   " + B(15) + (c.execute ? "YES" : "NO ") + "\r\n";
  EXPECT_NE(r.find(execute), std::string::npos);
}

// The hook's text must come through untouched, blank lines included. With no line end of its own,
// the form feed of the process heading follows directly after its last character.
INSTANTIATE_TEST_SUITE_P(
    Cases, EchoEnd,
    ::testing::Values(EndCase{"Attempted", true, nullptr}, EndCase{"NotAttempted", false, nullptr},
                      EndCase{"HookLinesBeforeTheHeading", true, "          MODEL LINE ONE\r\n\r\nMODEL LINE TWO\r\n"},
                      EndCase{"HookWithoutALineEnd", false, "NO LINE END"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velk
