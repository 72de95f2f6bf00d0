// The executive loop: the release of calendar events with and without
// equations, the cutting of steps at events and save points, the end of the
// run, and the loop's guards for clocks that do not add up exactly, entries
// that can never be found and step controls that cannot advance.
//
// The runs with equations use one state equation and no differential ones,
// so that a step is a plain advance of the clock by StepSize and every
// evaluation of the model is visible in the hook log.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "base/runtime_error.hpp"
#include "base/text_file.hpp"
#include "calendar/calendar_list.hpp"
#include "calendar/event_calendar.hpp"
#include "executive/control.hpp"
#include "executive/run_driver.hpp"
#include "program_end.hpp"
#include "report_fixture.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"
#include "test_names.hpp"

namespace velk {
namespace {

using test_files::ReadFile;

// What the model's routines saw: 'D' for an evaluation of the equations,
// 'E' for an event with its code; the clock; Attributes(1..3).
struct HookCall {
  char kind;
  int code;
  double t;
  std::array<double, 3> attributes;
};

std::vector<HookCall> gCalls;
void (*gOnEvent)(std::int16_t) = nullptr;
void (*gOnDeriv)() = nullptr;

void LoggingEvent(std::int16_t code) {
  gCalls.push_back({'E', code, Sim.TNOW, {Sim.Attributes(1), Sim.Attributes(2), Sim.Attributes(3)}});
  if (gOnEvent != nullptr) gOnEvent(code);
}

void LoggingDeriv() {
  gCalls.push_back({'D', 0, Sim.TNOW, {}});
  if (gOnDeriv != nullptr) gOnDeriv();
}

// The log as text, e.g. "D@0 E1@0.5"; times to ten significant digits.
std::string Trace() {
  std::string s;
  for (const HookCall& c : gCalls) {
    char buf[48];
    if (c.kind == 'D')
      std::snprintf(buf, sizeof buf, "D@%.10g", c.t);
    else
      std::snprintf(buf, sizeof buf, "E%d@%.10g", c.code, c.t);
    if (!s.empty()) s += ' ';
    s += buf;
  }
  return s;
}

std::vector<HookCall> Calls(char kind) {
  std::vector<HookCall> v;
  for (const HookCall& c : gCalls)
    if (c.kind == kind) v.push_back(c);
  return v;
}

class Executive : public report_test::ReportFixture {
 protected:
  Executive()
      : ReportFixture({.dirStem = "velk_ctl", .today = {1990, 6, 15}, .now = {9, 30},
                       .reportName = "T.RPT", .dataName = "T.DAT"}) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportFixture::SetUp());
    PROJECTDEFAULTS();
    INITRUN();
    gCalls.clear();
    gOnEvent = nullptr;
    gOnDeriv = nullptr;
    Hooks.EventHook = LoggingEvent;
    Hooks.DerivHook = LoggingDeriv;
  }
  void TearDown() override {
    gOnEvent = nullptr;
    gOnDeriv = nullptr;
    ReportFixture::TearDown();
  }

  // One state equation; save points far away and no lines at events, unless
  // a test says otherwise.
  static void Equations(double maxStep, double endTime) {
    Sim.NumSS = 1;
    Sim.NumEquations = 1;
    Sim.MaxStep = maxStep;
    Sim.MinStep = 0.01;
    Sim.RecordDelta = 100;
    Sim.NextSaveTime = 100;
    Sim.RecordAtEvents = false;
    Sim.EndTime = endTime;
  }

  // Schedules from the clock at 0, whatever it shows now.
  static void At(std::int16_t code, double t, std::initializer_list<double> attrs = {}) {
    const double keep = Sim.TNOW;
    Sim.TNOW = 0;
    SCHEDUL(code, t, attrs);
    Sim.TNOW = keep;
  }

  void Run() {
    CONTROL();
    ReportFile.Close();
    DataFile.Close();
    report_ = ReadFile("T.RPT");
    data_ = ReadFile("T.DAT");
  }

  // For runs that must end the program: the exit status, -1 when CONTROL
  // returned.
  int RunToError() {
    const int status = EndStatusOf(CONTROL);
    report_ = ReadFile("T.RPT");
    data_ = ReadFile("T.DAT");
    return status;
  }

  std::string report_, data_;
};

// ---------------------------------------------------------------------------
// Without equations the clock jumps from event to event.

struct JumpCase {
  const char* name;
  std::vector<std::pair<int, double>> entries;  // code, time
  double endTime;
  const char* trace;
  double tnow;  // where the clock stands at the end
  unsigned left;  // entries still on the calendar
};

class ExecutiveJumps : public Executive, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(ExecutiveJumps, ReleasesEachBatchAndEndsWhereTheRulesSay) {
  const JumpCase& c = GetParam();
  for (const auto& [code, t] : c.entries) At(std::int16_t(code), t);
  Sim.EndTime = c.endTime;
  Run();
  EXPECT_EQ(Trace(), c.trace);
  EXPECT_EQ(double(Sim.TNOW), c.tnow);
  EXPECT_EQ(Sim.CalendarPtr->Count(), c.left);
  EXPECT_EQ(Sim.EventsExecuted, int(Calls('E').size()));
  // No equations: no header and no data lines, not even on the console.
  EXPECT_EQ(data_, "");
  EXPECT_EQ(console_.find(".000000"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExecutiveJumps,
    ::testing::Values(
        JumpCase{"empty_calendar_jumps_to_the_end", {}, 10, "", 10, 0},
        JumpCase{"two_entries_then_the_end", {{11, 2}, {22, 5}}, 10, "E11@2 E22@5", 10, 0},
        JumpCase{"entry_after_the_end_stays", {{1, 12}}, 10, "", 0, 1},
        JumpCase{"after_a_release_the_clock_stays", {{1, 4}, {2, 12}}, 10, "E1@4", 4, 1},
        JumpCase{"a_batch_at_the_end_time_is_released", {{1, 10}}, 10, "E1@10", 10, 0},
        // Entries later than 1.0E11 can never be found: the run ends where
        // the clock stands once only they remain.
        JumpCase{"only_an_unreachable_entry", {{1, 2.0E11}}, 1.0E20, "", 0, 1},
        JumpCase{"unreachable_after_a_release", {{1, 5}, {2, 2.0E11}}, 1.0E20, "E1@5", 5, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Executive, ReleaseLinesGoToTheConsoleAndTheReport) {
  At(7, 2);
  At(-12, 3.25);
  At(1234, 12345.678);
  Sim.EndTime = 20000;
  Run();
  const std::string lines =
      " DISCRETE EVENT:   7 RELEASED AT       2.0000\r\n"
      " DISCRETE EVENT: -12 RELEASED AT       3.2500\r\n"
      " DISCRETE EVENT: 1234 RELEASED AT   12345.6780\r\n";
  EXPECT_EQ(console_, lines);
  EXPECT_EQ(report_, lines);
}

TEST_F(Executive, WithoutReleaseLinesTheEventsStillHappen) {
  At(7, 2);
  Sim.EndTime = 5;
  Sim.PrintDiscreteRelease = false;
  Run();
  EXPECT_EQ(Trace(), "E7@2");
  EXPECT_EQ(console_, "");
  EXPECT_EQ(report_, "");
}

TEST_F(Executive, StopFlagEndsTheRunAfterTheWholeBatch) {
  At(1, 2);
  At(3, 2);
  At(2, 5);
  Sim.EndTime = 10;
  gOnEvent = [](std::int16_t code) {
    if (code == 1) Sim.StopFlag = true;
  };
  Run();
  EXPECT_EQ(Trace(), "E1@2 E3@2");
  EXPECT_EQ(double(Sim.TNOW), 2.0);
  EXPECT_EQ(Sim.CalendarPtr->Count(), 1u);
}

TEST_F(Executive, EventsAtTheStartAndAtTheCurrentTimeComeBeforeAnyStep) {
  Equations(0.5, 0.4);
  At(1, 0);
  gOnEvent = [](std::int16_t code) {
    if (code == 1) SCHEDUL(2, 0.0);
  };
  Run();
  // The start evaluation, the two releases at 0, the evaluation after the
  // batch, and one step past the end.
  EXPECT_EQ(Trace(), "D@0 E1@0 E2@0 D@0 D@0.5");
  EXPECT_EQ(Sim.EventsExecuted, 2);
  EXPECT_EQ(double(Sim.TNOW), 0.5);
}

struct AttributeCase {
  const char* name;
  int simultaneous;
  std::vector<std::array<double, 3>> seen;  // Attributes(1..3) at each release
};

class ExecutiveAttributes : public Executive, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(ExecutiveAttributes, PlacesAboveNumAttributesKeptForOneClearedForMore) {
  Sim.NumAttributes = 2;
  Sim.Attributes(2) = 6.5;
  Sim.Attributes(3) = 7.5;
  Sim.EndTime = 5;
  At(1, 1, {1.5, 2.5});
  if (GetParam().simultaneous > 1) At(2, 1, {3.5, 4.5});
  Run();
  const auto releases = Calls('E');
  ASSERT_EQ(releases.size(), GetParam().seen.size());
  for (std::size_t i = 0; i < releases.size(); ++i) EXPECT_EQ(releases[i].attributes, GetParam().seen[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExecutiveAttributes,
    ::testing::Values(AttributeCase{"one", 1, {{1.5, 2.5, 7.5}}},
                      AttributeCase{"two", 2, {{1.5, 2.5, 0.0}, {3.5, 4.5, 0.0}}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Steps with equations. The console shows the time of every data line and
// the release lines, in order.

struct StepCase {
  const char* name;
  double start;  // the clock when the run starts
  double maxStep, minStep;
  double recordDelta, nextSave;
  bool recordAtEvents;
  double endTime;
  double event;  // an entry with code 1 at this time; negative for none
  const char* trace;
  const char* console;
  double end;  // the clock at the end
};

class ExecutiveSteps : public Executive, public ::testing::WithParamInterface<StepCase> {};

TEST_P(ExecutiveSteps, StepsLandOnEventsAndSavePoints) {
  const StepCase& c = GetParam();
  Equations(c.maxStep, c.endTime);
  Sim.MinStep = c.minStep;
  Sim.RecordDelta = c.recordDelta;
  Sim.NextSaveTime = c.nextSave;
  Sim.RecordAtEvents = c.recordAtEvents;
  if (c.event >= 0) At(1, c.event);
  Sim.TNOW = c.start;
  Run();
  EXPECT_EQ(Trace(), c.trace);
  EXPECT_EQ(console_, c.console);
  EXPECT_NEAR(double(Sim.TNOW), c.end, 1e-9);
  // An event is released with the clock exactly on its time.
  for (const HookCall& e : Calls('E')) EXPECT_EQ(e.t, c.event);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExecutiveSteps,
    ::testing::Values(
        // The step of 0.5 from 2.9 is cut to 0.1 before it is computed.
        StepCase{"cut_to_the_event", 2.9, 0.5, 0.01, 100, 100, false, 3.2, 3, "D@2.9 D@3 E1@3 D@3 D@3.5",
                 "        2.900000\r\n DISCRETE EVENT:   1 RELEASED AT       3.0000\r\n", 3.5},
        // A gap of 0.01 below MinStep 0.05: the step of MinStep passes the
        // event and is computed again with the gap.
        StepCase{"gap_below_min_step", 2.99, 0.5, 0.05, 100, 100, false, 3.2, 3,
                 "D@2.99 D@3.04 D@3 E1@3 D@3 D@3.5",
                 "        2.990000\r\n DISCRETE EVENT:   1 RELEASED AT       3.0000\r\n", 3.5},
        // From 0.5 to 1.3 passes the save point 1: computed again to end on it.
        StepCase{"redone_to_the_save_point", 0.5, 0.8, 0.01, 1, 0, false, 1.5, -1, "D@0.5 D@1.3 D@1 D@1.8",
                 "        0.500000\r\n        1.000000\r\n", 1.8},
        // From 0.995 to 1.2: the save point lies within 1% of RecordDelta
        // after the start, so nothing is redone; the line comes at 1.2
        // because the point was still pending.
        StepCase{"within_one_percent_pending", 0.995, 0.205, 0.01, 1, 0, false, 1.1, -1, "D@0.995 D@1.2",
                 "        0.995000\r\n        1.200000\r\n", 1.2},
        // The same passing from 0.995 to 1.99, after the commit's line at
        // 0.995 took the pending point: no redo and no line.
        StepCase{"within_one_percent_not_pending", 0, 0.995, 0.01, 1, 0, true, 1.5, -1, "D@0 D@0.995 D@1.99",
                 "        0.000000\r\n        0.995000\r\n", 1.99},
        // A step that ends exactly on EndTime is followed by one more.
        StepCase{"end_time_is_passed_not_met", 0, 0.5, 0.01, 100, 100, false, 1.0, -1, "D@0 D@0.5 D@1 D@1.5",
                 "        0.000000\r\n", 1.5}),
    [](const auto& p) { return std::string(p.param.name); });

// Event times such as 0.1, 0.3 and 0.7 are not sums of the steps in binary,
// and from a clock at 0.07 the cut step of 0.13 to 0.2 rounds to a sum above
// 0.2; the cut steps still end exactly on the events and the run comes to
// its end.
struct AwkwardCase {
  double start, step;
  std::vector<double> events;
};

TEST_F(Executive, EventTimesThatStepsDoNotAddUpToAreMetExactly) {
  const AwkwardCase cases[] = {
      {0, 0.07, {0.1, 0.3, 0.7}}, {0, 0.01, {0.1, 0.3, 0.7}}, {0, 0.003, {0.1, 0.3, 0.7}}, {0.07, 0.5, {0.2}}};
  for (const AwkwardCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " step " << c.step);
    TearDown();
    SetUp();
    Equations(c.step, 1.0);
    Sim.MinStep = 0.001;
    Sim.RecordDelta = 0.25;
    Sim.NextSaveTime = 0;
    Sim.RecordAtEvents = true;
    for (std::size_t i = 0; i < c.events.size(); ++i) At(std::int16_t(i + 1), c.events[i]);
    Sim.TNOW = c.start;
    Run();
    const auto releases = Calls('E');
    ASSERT_EQ(releases.size(), c.events.size());
    for (std::size_t i = 0; i < c.events.size(); ++i) EXPECT_EQ(releases[i].t, double(Real(c.events[i])));
    EXPECT_GT(double(Sim.TNOW), 1.0);
    EXPECT_LE(double(Sim.TNOW), 1.0 + c.step + 1e-9);
    for (const char* line : {"        0.250000\r\n", "        0.500000\r\n", "        0.750000\r\n"})
      EXPECT_NE(console_.find(line), std::string::npos) << line;
  }
}

// With equations the clock steps past 1.0E11, where an entry at 2.0E11 can
// never be found, and the run ends after EndTime as usual.
TEST_F(Executive, UnreachableEntryDoesNotHoldUpARunWithEquations) {
  Equations(0.75, 1.0E11 + 1);
  // Save points beyond the run, so that there is nothing to catch up on.
  Sim.RecordDelta = 1.0E20;
  Sim.NextSaveTime = 1.0E20;
  At(1, 2.0E11);
  Sim.TNOW = 1.0E11 - 1;
  Run();
  const auto steps = Calls('D');
  const std::vector<double> want{1.0E11 - 1, 1.0E11 - 0.25, 1.0E11, 1.0E11 + 0.75, 1.0E11 + 1.5};
  ASSERT_EQ(steps.size(), want.size()) << Trace();
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(steps[i].t, want[i]) << "evaluation " << i;
  EXPECT_EQ(Calls('E').size(), 0u);
  EXPECT_EQ(Sim.CalendarPtr->Count(), 1u);
}

// After a batch of events the data line shows the state the events left;
// then the equations are evaluated, and the next step starts from what they
// give.
TEST_F(Executive, AfterABatchTheLineComesFirstThenTheEquationsThenTheCopies) {
  Equations(0.5, 10);
  Sim.RecordAtEvents = true;
  Sim.NumRecorded = 2;
  Sim.RecordedVars(2).VarKind = 1;
  Sim.RecordedVars(2).VarIndex = 1;
  At(5, 0.5);
  gOnDeriv = [] { Sim.SS(1) = 2 * Sim.XX(1); };
  gOnEvent = [](std::int16_t) {
    Sim.XX(1) = 3;
    Sim.SS(1) = 10;
    Sim.StopFlag = true;
  };
  Run();
  EXPECT_EQ(Trace(), "D@0 D@0.5 E5@0.5 D@0.5");
  const std::string last = "       0.500000      10.000000\r\n";
  ASSERT_GE(data_.size(), last.size());
  EXPECT_EQ(data_.substr(data_.size() - last.size()), last);
  EXPECT_EQ(double(Sim.SS(1)), 6.0);
  EXPECT_EQ(double(Sim.PrevSS(1)), 6.0);
  EXPECT_EQ(double(Sim.PrevXX(1)), 3.0);
}

// A run with equations whose controls cannot advance the clock is refused
// before anything happens, even with an event waiting at the start.
struct RefusalCase {
  const char* name;
  double recordDelta, minStep, maxStep;
  const char* notice;
  const char* message;
};

class ExecutiveRefusal : public Executive, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ExecutiveRefusal, NothingIsReleasedEvaluatedOrRecorded) {
  const RefusalCase& c = GetParam();
  Equations(c.maxStep, 10);
  Sim.RecordDelta = c.recordDelta;
  Sim.MinStep = c.minStep;
  Sim.NumRecorded = 1;
  At(1, 0);
  EXPECT_EQ(RunToError(), 1);
  EXPECT_EQ(console_, std::string(c.notice) + "\r\n");
  EXPECT_NE(report_.find(std::string(32, ' ') + c.message + "\r\n"), std::string::npos) << report_;
  EXPECT_EQ(gCalls.size(), 0u);
  EXPECT_EQ(data_, "");
  EXPECT_EQ(Sim.CalendarPtr->Count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExecutiveRefusal,
    ::testing::Values(RefusalCase{"negative_record_delta", -1, 0.01, 0.5, " *** VELK PROCESSOR ERROR 0011 ***",
                                  "VELK PROCESSOR ERROR  1011 SUB:CONTROL, VAR:RecordDelta NOT POSITIVE."},
                      RefusalCase{"negative_min_step", 1, -0.01, 0.5, " *** VELK PROCESSOR ERROR 0013 ***",
                                  "VELK PROCESSOR ERROR  1013 SUB:CONTROL, VAR:MinStep NOT POSITIVE."},
                      RefusalCase{"zero_max_step", 1, 0.01, 0, " *** VELK PROCESSOR ERROR 0014 ***",
                                  "VELK PROCESSOR ERROR  1014 SUB:CONTROL, VAR:MaxStep NOT POSITIVE."}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// The catch-up of the save points: whatever the distance, it ends, and where
// it ends is where the single steps of RecordDelta end, each sum rounded to
// a 6-byte real; a RecordDelta lost in the rounding stops it.

struct CatchUpCase {
  const char* name;
  double from, delta, last;
};

void PrintTo(const CatchUpCase& c, std::ostream* os) { *os << c.name; }

class SaveTimeCatchUp : public ::testing::TestWithParam<CatchUpCase> {};

TEST_P(SaveTimeCatchUp, EndsWhereTheSingleStepsEnd) {
  const CatchUpCase& c = GetParam();
  const double delta = Real(c.delta), tol = Real(0.01_r * delta), last = Real(c.last);
  Real single = c.from;
  long steps = 0;
  while (single + tol <= last) {
    ASSERT_GT(Real(single + delta), single) << "a case for the stuck table";
    single = single + delta;
    ASSERT_LT(++steps, 20000000L) << "too long a case for the single steps";
  }
  Real fast = c.from;
  EXPECT_EQ(CatchUpSaveTime(fast, delta, tol, last), steps > 0 ? CatchUp::Moved : CatchUp::Unmoved);
  EXPECT_EQ(double(fast), double(single)) << steps << " steps";
}

INSTANTIATE_TEST_SUITE_P(
    Distances, SaveTimeCatchUp,
    ::testing::Values(
        CatchUpCase{"nothing to catch up", 5, 1, 4},
        CatchUpCase{"one step", 0, 0.025, 0.03},
        CatchUpCase{"millions of steps through many binades", 0, 1.0E-6, 5},
        CatchUpCase{"from below zero to above it", -3, 1.0E-6, 1},
        CatchUpCase{"each step rounded up to twice the delta", 1.0E6, 6.0E-7, 1.0E6 + 1},
        CatchUpCase{"negative, each step rounded up", -1.0E6 - 1, 6.0E-7, -1.0E6 + 0.5},
        CatchUpCase{"a delta without an exact binary form", 0, 0.3, 1.0E6},
        CatchUpCase{"near the smallest 6-byte reals", 0x1p-120, 0x1p-127, 0x1p-110},
        CatchUpCase{"near the smallest, negative", -0x1p-110, 0x1p-127, 0x1p-112},
        CatchUpCase{"a delta between two spacings", 0.5, 0x1.8p-41, 0.5 + 2.0E-6},
        CatchUpCase{"a delta of 1.0E-12 from 1", 1, 1.0E-12, 1 + 2.0E-6},
        CatchUpCase{"around zero with a small delta", -0.001, 1.0E-9, 0.001}),
    test_names::ByName{});

TEST(SaveTimeCatchUp, ADeltaLostInTheRoundingIsStuck) {
  const struct {
    double from, delta, last;
  } cases[] = {
      {-1.0E30, 0.025, 0},         // the spacing at 1.0E30 is far above the delta
      {0, 0.025, 1.0E12},          // stuck once the spacing passes 0.05
      {0, 1.0E-30, 0.5},           // stuck at once above 2^-60
      {3.9999, 1.7E-12, 4.0000002},  // lost in [2, 4), not in [1, 2)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " by " << c.delta << " to " << c.last);
    Real t = c.from;
    EXPECT_EQ(CatchUpSaveTime(t, Real(c.delta), Real(0.01_r * Real(c.delta)), Real(c.last)), CatchUp::Stuck);
    EXPECT_LE(double(t), c.last);
    EXPECT_EQ(double(Real(t + Real(c.delta))), double(t));  // where it stopped, the step adds nothing
  }
}

// Runs whose save points could never catch up with the clock end at the
// step where that shows, with a line on the console and in the report.
struct StuckRunCase {
  const char* name;
  double tnow, nextSaveTime, recordDelta;
  const char* start;  // the clock at the start, as the console shows it
  const char* end;    // and where the run ended
};

class ExecutiveStuck : public Executive, public ::testing::WithParamInterface<StuckRunCase> {};

TEST_P(ExecutiveStuck, TheRunEndsWithALine) {
  const StuckRunCase& c = GetParam();
  Equations(0.5, 10);
  Sim.TNOW = c.tnow;
  Sim.NextSaveTime = c.nextSaveTime;
  Sim.RecordDelta = c.recordDelta;
  Run();
  const std::string line = std::string(" RECORDING DELTA TOO SMALL, RUN ENDED AT TIME: ") + c.end + "\r\n";
  EXPECT_EQ(console_, std::string(c.start) + "\r\n" + line);
  EXPECT_EQ(report_, line);
  EXPECT_EQ(data_, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExecutiveStuck,
    ::testing::Values(
        StuckRunCase{"save_time_far_below", 0, -1.0E30, 0.025, "        0.000000", "        0.500000"},
        // The clock just past 1.0E12, shown with its 11 significant digits.
        StuckRunCase{"clock_far_ahead", 1.0E12, 0, 0.025, "1000000000000.000000", "1000000000000.000000"},
        // Past the point at the start, the first step would be cut to each
        // point of 1.0E-30 until the delta is lost in the rounding, some
        // 2^40 steps on: the run ends at that step.
        StuckRunCase{"record_delta_1e_30", 0, 0, 1.0E-30, "        0.000000", "        0.500000"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velk
