// The set-up's warm-up (--set WarmUp=T): a small model run through the
// program as a user runs it, with and without equations. At T every
// statistic, a resource's included, forgets what it collected, after every
// event due at T whatever the ranking; a time average averages from T
// exactly, also where no step of the equations ends at T; 0 and a T past
// the run's end are no warm-up; the model's InitHook gives the default that
// --set changes; with Reinitialize off the warm-up comes once on the clock
// the runs share; and the warm-up is no event: the run's events, steps,
// report and data lines are those of the run without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "program/velk.hpp"
#include "report_fixture.hpp"
#include "test_names.hpp"

namespace velk {
namespace {

using report_test::ReadFile;

// The model's events: an observation and a new level at each, and a
// request for the desk, which is granted at once or after the grants
// before it at the same time (SERVED gives the desk back). Two events fall
// at 3, and each brings a SERVED at 3 too; the calendar is empty after 7,
// so that a run without equations ends at EndTime, 10.
constexpr std::int16_t kSeen = 1, kOther = 2, kServed = 3, kCross = 4;
struct At {
  double time;
  std::int16_t code;
  double value;  // the observation
};
constexpr At kEvents[] = {{1, kSeen, 1}, {2, kOther, 2}, {3, kOther, 30}, {3, kSeen, 3}, {5, kSeen, 5}, {7, kOther, 7}};
constexpr double kRunLength = 10;
// The state event's observation, with equations: SS(1) (the clock's own
// value, dSS/dt = 1) rising through 8.05.
constexpr double kCrossing = 8.05, kCrossValue = 100;

Tally seen("Seen");             // each event's value
TimeAverage level("Level");     // the time of the last calendar event
Resource desk("Desk", 1);       // its wait (a grant each event) and its use

bool gEquations = false;
double gDefaultWarmUp = 0;  // what the InitHook gives
bool gInitialised = false;

// What each run's end shows.
struct RunEnd {
  double end;  // TNOW
  long long count;
  double mean;
  double covered;  // Level's time covered
  long long grants;
  double deskCovered;
  long events, scheduled;
};
std::vector<RunEnd> gRuns;

void InitialValues() {
  Sim.EndTime = kRunLength;
  Sim.WarmUp = gDefaultWarmUp;
  Sim.NumAttributes = 1;
  Sim.PrintDiscreteRelease = false;
  if (gEquations) {
    Sim.NumDD = 1;
    Sim.MaxStep = 0.3;
    Sim.MinStep = 0.003;
    Sim.RecordDelta = 1;
    Sim.NumRecorded = 2;
    Sim.RecordedVars(2).VarKind = VarKind::SS;
    Sim.RecordedVars(2).VarIndex = 1;
    Sim.RecordedVars(2).Title = "clock";
    Sim.NumStateEvents = 1;
    StateEventSpec& e = Sim.StateEvents(1);
    e.EventCode = kCross;
    e.VarKind = VarKind::SS;
    e.VarIndex = 1;
    e.Direction = Direction::Rising;
    e.ThresholdKind = ThresholdKind::Constant;
    e.SetThresholdValue(kCrossing);
  }
  gInitialised = true;
}

// The events of ten units of time from the clock: a run that carries on from
// the one before (Reinitialize off) gets the next ten (events alone).
void FirstEvents() {
  const double from = Sim.TNOW;
  Sim.EndTime = from + kRunLength;
  for (const At& e : kEvents) SCHEDUL(e.code, e.time, {e.value});
  gInitialised = false;
}

void Derivatives() { DD(1) = 1; }

void Events(std::int16_t code) {
  switch (code) {
    case kSeen:
    case kOther:
      seen.Add(Attributes(1));
      level.Set(TNOW);
      desk.Request(kServed);
      break;
    case kServed: desk.Release(); break;
    case kCross: seen.Add(kCrossValue); break;
  }
}

void RunEnds() {
  std::optional<double> deskCovered;
  long long grants = -1;
  ForEachStatistic([&](const StatisticView& v) {
    if (v.name == "Desk utilisation") deskCovered = v.timeCovered;
    if (v.name == "Desk wait") grants = v.count.value_or(-1);
  });
  gRuns.push_back({TNOW, seen.Count(), seen.Mean(), level.TimeCovered(), grants, deskCovered.value_or(-1),
                   Sim.EventsExecuted, Sim.EventsScheduled});
}

class WarmUp : public report_test::ReportFixture {
 protected:
  WarmUp() : ReportFixture(report_test::ScratchRun{"velk_warm_up", {1991, 10, 15}, {9, 30}, "WARM.RPT", "WARM.DAT"}) {}
  void TearDown() override {
    gEquations = false;
    gDefaultWarmUp = 0;
    gRuns.clear();
    ReportFixture::TearDown();
  }

  // The model run with args after --batch --quiet; its exit status.
  int Run(const std::string& args) {
    ResetAll();
    SetClock(&clock_);
    Console.CaptureInto(&console_);
    gRuns.clear();
    ModelDefinition m;
    m.programName = "warm";
    m.InitHook = InitialValues;
    m.PreRunHook = FirstEvents;
    m.EventHook = Events;
    m.SummaryHook = RunEnds;
    if (gEquations) m.DerivHook = Derivatives;
    m.reportFileName = "WARM.RPT";
    m.dataFileName = "WARM.DAT";
    std::vector<std::string> words = {"warm", "--batch", "--quiet"};
    std::istringstream in(args);
    for (std::string w; in >> w;) words.push_back(w);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return RunProgram(static_cast<int>(words.size()), argv.data(), m);
  }
  std::string Report() const { return ReadFile(dir_ / "WARM.RPT"); }
  std::string Data() const { return ReadFile(dir_ / "WARM.DAT"); }
};

// ---------------------------------------------------------------------------
// One run, its statistics at the end against the events after the warm-up.

struct Case {
  const char* what;
  bool equations;
  const char* args;
  long long count;  // observations kept
  double mean;
  double from;      // where the averaging starts: the warm-up time, or 0
  long long grants;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }
};

class WarmUpCases : public WarmUp, public ::testing::WithParamInterface<Case> {};

TEST_P(WarmUpCases, StatisticsDescribeTheRunFromTheWarmUpOn) {
  const Case& c = GetParam();
  gEquations = c.equations;
  ASSERT_EQ(Run(c.args), 0);
  ASSERT_EQ(gRuns.size(), 1u);
  const RunEnd& r = gRuns[0];
  EXPECT_EQ(r.count, c.count);
  EXPECT_DOUBLE_EQ(r.mean, c.mean);
  EXPECT_EQ(r.covered, r.end - c.from) << "ends at " << r.end;
  EXPECT_EQ(r.grants, c.grants);
  EXPECT_EQ(r.deskCovered, r.end - c.from);
  if (!c.equations) {
    EXPECT_EQ(r.end, kRunLength);
  }
}

// All six values average 8; the four after 3 (two at 3 and their SERVED
// come before the warm-up) are 5 and 7. With equations the crossing at
// 8.05 adds 100, and no step need end on the warm-up time. (The times are
// 6-byte reals as they are written, as a warm-up is stored.)
INSTANTIATE_TEST_SUITE_P(
    Runs, WarmUpCases,
    ::testing::Values(
        Case{"no warm-up", false, "", 6, 8, 0, 6},
        Case{"a warm-up of 0 is none", false, "--set WarmUp=0", 6, 8, 0, 6},
        Case{"before the first event", false, "--set WarmUp=0.5", 6, 8, 0.5, 6},
        Case{"at the time of two events, FIFO", false, "--set WarmUp=3", 2, 6, 3, 2},
        Case{"at the time of two events, LIFO", false, "--set WarmUp=3 --set SecondaryPriority=LIFO", 2, 6, 3, 2},
        Case{"at the time of two events, LEF", false, "--set WarmUp=3 --set SecondaryPriority=LEF", 2, 6, 3, 2},
        Case{"at the time of two events, HEF", false, "--set WarmUp=3 --set SecondaryPriority=HEF", 2, 6, 3, 2},
        Case{"between two events", false, "--set WarmUp=4", 2, 6, 4, 2},
        Case{"at the end time, after its events", false, "--set WarmUp=10", 0, 0, 10, 0},
        Case{"past the end time: never", false, "--set WarmUp=12", 6, 8, 0, 6},
        Case{"equations, no warm-up", true, "", 7, 148.0 / 7, 0, 6},
        Case{"equations, between two steps", true, "--set WarmUp=4.125", 3, 112.0 / 3, 4.125, 2},
        Case{"equations, at the time of two events", true, "--set WarmUp=3", 3, 112.0 / 3, 3, 2},
        Case{"equations, before the crossing, after the last event", true, "--set WarmUp=7.5", 1, 100, 7.5, 0},
        Case{"equations, after the crossing", true, "--set WarmUp=9.0625", 0, 0, 9.0625, 0},
        Case{"equations, at the end time", true, "--set WarmUp=10", 0, 0, 10, 0}),
    test_names::ByWhat{});

// The warm-up past EndTime never comes, also when the last step of the
// equations ends past it.
TEST_F(WarmUp, AWarmUpPastTheEndTimeNeverComesInARunWithEquations) {
  gEquations = true;
  ASSERT_EQ(Run(""), 0);
  ASSERT_EQ(gRuns.size(), 1u);
  const double end = gRuns[0].end;
  ASSERT_GT(end, kRunLength);
  const std::string between = std::to_string((kRunLength + end) / 2);
  ASSERT_EQ(Run("--set WarmUp=" + between), 0);
  ASSERT_EQ(gRuns.size(), 1u);
  EXPECT_EQ(gRuns[0].count, 7);
  EXPECT_EQ(gRuns[0].covered, end);
}

// The warm-up is no event and cuts no step: the report up to the statistics
// (the release counts, the end time) and the data file, whose lines come
// from the steps, are those of the run without it.
TEST_F(WarmUp, TheRunIsTheRunWithoutIt) {
  for (bool equations : {false, true}) {
    SCOPED_TRACE(equations ? "equations" : "events alone");
    gEquations = equations;
    ASSERT_EQ(Run("--set PrintDiscreteRelease=1"), 0);
    const std::string report = Report(), data = Data();
    const RunEnd plain = gRuns.at(0);
    ASSERT_EQ(Run("--set PrintDiscreteRelease=1 --set WarmUp=4.125"), 0);
    const RunEnd warmed = gRuns.at(0);
    const std::string stats = "**STATISTICS**";
    ASSERT_NE(report.find(stats), std::string::npos);
    EXPECT_EQ(Report().substr(0, Report().find(stats)), report.substr(0, report.find(stats)));
    EXPECT_EQ(Data(), data);
    EXPECT_EQ(warmed.events, plain.events);
    EXPECT_EQ(warmed.scheduled, plain.scheduled);
    EXPECT_EQ(warmed.end, plain.end);
    EXPECT_LT(warmed.count, plain.count);
  }
}

// The model's InitHook gives the default and the set-up changes it, to
// none as well; a default the run cannot take is refused before anything
// runs.
TEST_F(WarmUp, TheModelGivesTheDefaultAndTheSetUpChangesIt) {
  gDefaultWarmUp = 4;
  struct Given {
    const char* args;
    double from;
  };
  for (const Given& g : {Given{"", 4}, Given{"--set WarmUp=3", 3}, Given{"--set WarmUp=0", 0}}) {
    SCOPED_TRACE(g.args);
    ASSERT_EQ(Run(g.args), 0);
    ASSERT_EQ(gRuns.size(), 1u);
    EXPECT_EQ(gRuns[0].covered, kRunLength - g.from);
  }
  gDefaultWarmUp = -1;
  std::filesystem::remove(dir_ / "WARM.RPT");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(""), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warm: WarmUp is -1: 0 (none) or more\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "WARM.RPT"));
}

// Every run that is initialised has its warm-up. With Reinitialize off the
// second run carries on from the clock and the statistics the first left:
// the warm-up comes once, in the run whose clock gets to it.
TEST_F(WarmUp, ComesOnceOnTheClockOfRunsThatCarryOn) {
  struct Runs {
    const char* args;
    long long count[2];
    double from[2];
  };
  for (const Runs& c : {Runs{"--set NumberOfRuns=2 --set WarmUp=3", {2, 2}, {3, 3}},
                        Runs{"--set NumberOfRuns=2 --set WarmUp=3 --set Reinitialize=NO", {2, 8}, {3, 3}},
                        Runs{"--set NumberOfRuns=2 --set WarmUp=14 --set Reinitialize=NO", {6, 2}, {0, 14}}}) {
    SCOPED_TRACE(c.args);
    ASSERT_EQ(Run(c.args), 0);
    ASSERT_EQ(gRuns.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(gRuns[k].count, c.count[k]) << "run " << k + 1;
      EXPECT_EQ(gRuns[k].covered, gRuns[k].end - c.from[k]) << "run " << k + 1;
    }
  }
}

}  // namespace
}  // namespace velk
