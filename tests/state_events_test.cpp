// State events: the threshold test on its own (landings, overshoots, bands,
// directions, variable thresholds, the illegal kind), the release of marked
// events with their lines and data line, and whole runs in which crossings
// are located by halving, several events fall into one step, and a bouncing
// ball reverses its velocity in its event routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/runtime_error.hpp"
#include "base/text_file.hpp"
#include "calendar/event_calendar.hpp"
#include "executive/control.hpp"
#include "executive/event_release.hpp"
#include "executive/loop_lines.hpp"
#include "executive/run_driver.hpp"
#include "program/program_entry.hpp"
#include "integration/state_events.hpp"
#include "program_end.hpp"
#include "report_fixture.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"

namespace velk {
namespace {

using test_files::DataRows;
using test_files::ReadFile;

// What the event routine saw at each release.
struct Release {
  int code;
  double tnow, ss1, ss2;
  std::size_t dataLines;  // data lines after the header at the call
  std::size_t fileLines;  // all lines of the file at the call
};
std::vector<Release> gReleases;
bool gScheduleOnRelease = false;

void LogEvent(std::int16_t code) {
  DataFile.Flush();
  const std::string data = ReadFile("T.DAT");
  gReleases.push_back({code, Sim.TNOW, Sim.SS(1), Sim.SS(2), DataRows(data).size(),
                       std::size_t(std::count(data.begin(), data.end(), '\n'))});
  if (gScheduleOnRelease) {
    gScheduleOnRelease = false;
    SCHEDUL(99, 0.5);
  }
}

// SS(1) = t rising, SS(2) = 1 - t falling, XX(1) a copy of SS(1).
void RampModel() {
  DD(1) = 1;
  DD(2) = -1;
  XX(1) = SS(1);
}

// A ball dropped from 10: SS(1) the height, SS(2) the velocity. At the
// floor the event routine puts it on the floor and reverses 0.9 of its speed.
constexpr double kG = 9.81;
void BallModel() {
  DD(1) = SS(2);
  DD(2) = -kG;
}
void Bounce(std::int16_t code) {
  LogEvent(code);
  SS(2) = -0.9 * SS(2);
  SS(1) = 0;
}

StateEventSpec Definition(std::int16_t code, std::uint8_t kind, std::uint8_t direction, double tolerance,
                          double threshold, std::uint16_t index = 1) {
  StateEventSpec d;
  d.EventCode = code;
  d.VarKind = kind;
  d.VarIndex = index;
  d.Direction = direction;
  d.ThresholdKind = 3;
  d.Tolerance = tolerance;
  d.SetThresholdValue(threshold);
  return d;
}

class StateEvents : public report_test::ReportFixture {
 protected:
  StateEvents()
      : ReportFixture({.dirStem = "velk_state_events", .today = {1991, 3, 4}, .now = {10, 20},
                       .reportName = "T.RPT", .dataName = "T.DAT"}) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportFixture::SetUp());
    Hooks.EventHook = LogEvent;
    PROJECTDEFAULTS();
    INITRUN();
    console_.clear();  // some tests set up again for each of their cases
    gReleases.clear();
    gScheduleOnRelease = false;
  }

  // The ramp model from t = 0 with steps of 0.25 and no recording point
  // before the end.
  void RampRun() {
    Hooks.DerivHook = RampModel;
    Sim.NumDD = 2;
    Sim.NumEquations = 2;
    Sim.SS(1) = 0;
    Sim.SS(2) = 1;
    Sim.EndTime = 1;
    Sim.RecordDelta = 10;
    Sim.MaxStep = 0.25;
    Sim.MinStep = 0.001;
    Sim.RelError = 1.0E-5;
    Sim.AbsError = 1.0E-5;
    Sim.NumRecorded = 2;
    Sim.RecordedVars(2).VarKind = 1;
    Sim.RecordedVars(2).VarIndex = 1;
    CONTROL();
  }
};

// One definition watching entry 1 of DD, SS or XX, which moves from P to C
// during the step; the threshold is a constant or entry 3 of DD, SS or XX.
struct CrossingCase {
  const char* name;
  std::uint8_t kind, direction;
  double tolerance;
  std::uint8_t thresholdKind;
  double threshold, p, c;
  bool marked, overshoot;
};

TEST_F(StateEvents, ThresholdTestMarksLandingsAndFlagsOvershoots) {
  constexpr std::uint8_t DDk = 0, SSk = 1, XXk = 2, Const = 3, Either = 0, Falling = 1, Rising = 2;
  const CrossingCase cases[] = {
      {"rising: C = T is a landing", SSk, Rising, 0.5, Const, 1, 0.5, 1, true, false},
      {"rising: C = T + W is a landing", SSk, Rising, 0.5, Const, 1, 0.5, 1.5, true, false},
      {"rising: C just above T + W overshoots", SSk, Rising, 0.5, Const, 1, 0.5, 1.5 + 1.0E-9, false, true},
      {"rising: C below T", SSk, Rising, 0.5, Const, 1, 0.5, 0.9, false, false},
      {"rising: P = T, C in the band", SSk, Rising, 0.5, Const, 1, 1, 1.25, true, false},
      {"rising: P = T, C beyond the band", SSk, Rising, 0.5, Const, 1, 1, 2, false, true},
      {"rising inside the band", SSk, Rising, 0.5, Const, 1, 1.2, 1.3, true, false},
      {"constant inside the band", SSk, Rising, 0.5, Const, 1, 1.3, 1.3, false, false},
      {"falls back below T", SSk, Rising, 0.5, Const, 1, 1.3, 0.9, false, false},
      {"falls inside the band of a rising test", SSk, Rising, 0.5, Const, 1, 1.3, 1.2, false, false},
      {"rises onto T, falling test", SSk, Falling, 0.5, Const, 1, 0.5, 1, false, false},
      {"falling: C = T", SSk, Falling, 0.5, Const, 1, 1.5, 1, true, false},
      {"falling: C = T - W", SSk, Falling, 0.5, Const, 1, 1.5, 0.5, true, false},
      {"falling: C just below T - W", SSk, Falling, 0.5, Const, 1, 1.5, 0.5 - 1.0E-9, false, true},
      {"falling: P = T, C in the band", SSk, Falling, 0.5, Const, 1, 1, 0.75, true, false},
      {"falling: P = T, C beyond the band", SSk, Falling, 0.5, Const, 1, 1, 0, false, true},
      {"falling: C above T", SSk, Falling, 0.5, Const, 1, 1.5, 1.2, false, false},
      {"either: rising landing", SSk, Either, 0.5, Const, 1, 0.5, 1.2, true, false},
      {"either: falling landing", SSk, Either, 0.5, Const, 1, 1.5, 0.8, true, false},
      {"either: rising overshoot", SSk, Either, 0.5, Const, 1, 0.5, 3, false, true},
      {"either: falling overshoot", SSk, Either, 0.5, Const, 1, 1.5, -1, false, true},
      {"either: no crossing", SSk, Either, 0.5, Const, 1, 0.5, 0.9, false, false},
      {"tolerance 0: band 1.0E-6, inside", SSk, Rising, 0, Const, 1, 0.5, 1 + 0.9E-6, true, false},
      {"tolerance 0: band 1.0E-6, beyond", SSk, Rising, 0, Const, 1, 0.5, 1 + 1.1E-6, false, true},
      {"DD landing", DDk, Rising, 0.5, Const, 1, 0.5, 1.2, true, false},
      {"DD overshoot", DDk, Rising, 0.5, Const, 1, 0.5, 2, false, true},
      {"XX in its band of 1.0E-6", XXk, Rising, 0.5, Const, 1, 0.5, 1 + 0.9E-6, true, false},
      {"XX beyond its band: marked, no halving", XXk, Rising, 0.5, Const, 1, 0.5, 1.2, true, false},
      {"XX: the stored tolerance is no band", XXk, Rising, 0.5, Const, 1, 1.2, 1.3, false, false},
      {"XX falling far", XXk, Falling, 0.5, Const, 1, 1.5, 0, true, false},
      {"threshold SS(3)", SSk, Rising, 0.5, SSk, 1, 0.5, 1.2, true, false},
      {"threshold DD(3)", SSk, Rising, 0.5, DDk, 1, 0.5, 2, false, true},
      {"threshold XX(3)", SSk, Falling, 0.5, XXk, 1, 1.5, 1, true, false},
      {"threshold moves up past a constant value", SSk, Either, 0.5, SSk, 1.2, 1, 1, false, false},
      {"threshold moves down past a constant value", SSk, Either, 0.5, SSk, 0.8, 1, 1, false, false},
      {"constant value on the threshold", SSk, Either, 0.5, SSk, 1, 1, 1, false, false},
  };
  for (const CrossingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sim.NumStateEvents = 1;
    Array1<Real, kMaxEquations>* now[] = {&Sim.DD, &Sim.SS, &Sim.XX};
    Array1<Real, kMaxEquations>* before[] = {&Sim.PrevDD, &Sim.PrevSS, &Sim.PrevXX};
    StateEventSpec d = Definition(5, c.kind, c.direction, c.tolerance, c.threshold);
    if (c.thresholdKind != 3) {
      d.ThresholdKind = c.thresholdKind;
      d.SetThresholdIndex(3);
      // The threshold is read at its current value, not its previous one.
      (*now[c.thresholdKind])(3) = c.threshold;
      (*before[c.thresholdKind])(3) = c.threshold + 50;
    }
    Sim.StateEvents(1) = d;
    (*now[c.kind])(1) = c.c;
    (*before[c.kind])(1) = c.p;

    ReleaseFlags flags;
    flags.fill(1);  // a pass rewrites the flags of every definition
    bool overshoot = !c.overshoot;
    CHECKTHRESHOLDS(flags, overshoot);
    EXPECT_EQ(flags[0], c.marked ? 1 : 0);
    EXPECT_EQ(overshoot, c.overshoot);
    for (auto* a : now) a->Fill(Real(0.0));
    for (auto* a : before) a->Fill(Real(0.0));
  }
}

TEST_F(StateEvents, ThresholdTestTreatsDefinitionsIndependently) {
  Sim.NumStateEvents = 3;
  Sim.StateEvents(1) = Definition(1, 1, 2, 0.5, 1, 1);  // SS(1): overshoot
  Sim.StateEvents(2) = Definition(2, 1, 1, 0.5, 1, 2);  // SS(2): landing
  Sim.StateEvents(3) = Definition(3, 1, 0, 0.5, 9, 3);  // SS(3): nothing
  Sim.PrevSS(1) = 0;
  Sim.SS(1) = 5;
  Sim.PrevSS(2) = 2;
  Sim.SS(2) = 0.75;
  Sim.PrevSS(3) = 0;
  Sim.SS(3) = 1;
  ReleaseFlags flags{};
  bool overshoot = false;
  CHECKTHRESHOLDS(flags, overshoot);
  EXPECT_TRUE(overshoot);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], 1);
  EXPECT_EQ(flags[2], 0);

  // No definitions: nothing tested, and the overshoot flag is cleared.
  Sim.NumStateEvents = 0;
  flags[1] = 1;
  CHECKTHRESHOLDS(flags, overshoot);
  EXPECT_FALSE(overshoot);
  EXPECT_EQ(flags[1], 1);
  EXPECT_FALSE(RELEASESEVENTS(flags));
}

TEST_F(StateEvents, IllegalWatchedKindEndsTheProgramAfterTheDefinitionsBeforeIt) {
  Sim.NumStateEvents = 2;
  Sim.StateEvents(1) = Definition(1, 1, 2, 0.5, 1);
  Sim.StateEvents(2) = Definition(2, 3, 2, 0.5, 1, 5);
  Sim.PrevSS(1) = 0.5;
  Sim.SS(1) = 1.2;
  ReleaseFlags flags{};
  bool overshoot = false;
  const int status = EndStatusOf([&] { CHECKTHRESHOLDS(flags, overshoot); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(console_, "Illegal variable (C=(5)) specified for threshold checking\r\n");
  const std::string b32(32, ' ');
  EXPECT_NE(ReadFile("T.RPT").find(b32 + "VELK PROCESSOR ERROR  1010 ILLEGAL STATE EVENT\r\n" + b32 +
                                   "ONLY DD(\xF9) OR SS(\xF9) VARIABLES CAN BE CHECKED FOR THRESHOLDS\r\n"),
            std::string::npos);
}

TEST_F(StateEvents, ReleaseWritesOneLineEachInTableOrderAfterOneDataLine) {
  for (const bool print : {true, false}) {
    SCOPED_TRACE(print ? "printed" : "not printed");
    TearDown();
    SetUp();
    Sim.NumStateEvents = 4;
    Sim.StateEvents(1) = Definition(5, 1, 2, 0.5, 1);
    Sim.StateEvents(2) = Definition(77, 1, 2, 0.5, 1);
    Sim.StateEvents(3) = Definition(-12, 1, 2, 0.5, 1);
    Sim.StateEvents(4) = Definition(123, 1, 2, 0.5, 1);
    Sim.PrintStateRelease = print;
    Sim.RecordAtEvents = true;
    Sim.NumRecorded = 1;
    Sim.TNOW = 12.3456789;
    Sim.StateEventsExecuted = 4;
    gScheduleOnRelease = true;  // the first routine puts an event on the calendar
    ReleaseFlags flags{};
    flags[0] = flags[2] = flags[3] = 1;

    EXPECT_TRUE(RELEASESEVENTS(flags));

    const std::string lines =
        " THRESHOLD CROSSED, S.EVENT TYPE(  5) RELEASED AT    12.3456789\r\n"
        " THRESHOLD CROSSED, S.EVENT TYPE(-12) RELEASED AT    12.3456789\r\n"
        " THRESHOLD CROSSED, S.EVENT TYPE(123) RELEASED AT    12.3456789\r\n";
    EXPECT_EQ(Report(), lines);
    EXPECT_EQ(console_, "       12.345679\r\n" + (print ? lines : std::string()));
    EXPECT_EQ(ReadFile("T.DAT"), "      12.345679\r\n");
    ASSERT_EQ(gReleases.size(), 3u);
    EXPECT_EQ(gReleases[0].code, 5);
    EXPECT_EQ(gReleases[1].code, -12);
    EXPECT_EQ(gReleases[2].code, 123);
    for (const Release& r : gReleases) EXPECT_EQ(r.fileLines, 1u);  // the data line came first
    EXPECT_EQ(Sim.StateEventsExecuted, 7);
    // The calendar is scanned again after each release.
    EXPECT_EQ(Sim.nsim, 1);
  }
}

TEST_F(StateEvents, CrossingIsLocatedByHalvingAndReleasedOnce) {
  Sim.NumStateEvents = 1;
  Sim.StateEvents(1) = Definition(7, 1, 2, 1.0E-3, 0.3);
  RampRun();
  ASSERT_EQ(gReleases.size(), 1u);
  const Release& r = gReleases[0];
  EXPECT_EQ(r.code, 7);
  EXPECT_GE(r.tnow, 0.3);
  EXPECT_LE(r.tnow, 0.3 + 1.0E-3);
  EXPECT_NEAR(r.ss1, r.tnow, 1.0E-11);
  EXPECT_EQ(Sim.StateEventsExecuted, 1);
  // The release line, with the time fixed in 13 columns and 7 decimals.
  std::smatch m;
  const std::string report = Report();
  ASSERT_TRUE(std::regex_match(report, m, std::regex(" THRESHOLD CROSSED, S\\.EVENT TYPE\\(  7\\) RELEASED AT "
                                                     "    (0\\.3[0-9]{6})\r\n")));
  EXPECT_NEAR(std::stod(m[1]), r.tnow, 5.1E-8);
  EXPECT_NE(console_.find(report), std::string::npos);
  // The run goes on past the crossing to its end.
  EXPECT_GT(Sim.TNOW, 1);
}

TEST_F(StateEvents, EventsMarkedInOneStepAreReleasedTogetherInTableOrder) {
  // Steps of 0.25: at t = 0.5 SS(1) lands in [0.4, 0.525], SS(2) = 1 - t in
  // [0.475, 0.6] and XX(1) passes 0.3; 5 is never reached.
  Sim.NumStateEvents = 4;
  Sim.StateEvents(1) = Definition(30, 1, 2, 0.125, 0.4, 1);
  Sim.StateEvents(2) = Definition(-7, 1, 1, 0.125, 0.6, 2);
  Sim.StateEvents(3) = Definition(20, 2, 2, 0.5, 0.3, 1);
  Sim.StateEvents(4) = Definition(40, 1, 2, 0.1, 5, 1);
  RampRun();

  const std::string lines =
      " THRESHOLD CROSSED, S.EVENT TYPE( 30) RELEASED AT     0.5000000\r\n"
      " THRESHOLD CROSSED, S.EVENT TYPE( -7) RELEASED AT     0.5000000\r\n"
      " THRESHOLD CROSSED, S.EVENT TYPE( 20) RELEASED AT     0.5000000\r\n";
  EXPECT_EQ(Report(), lines);
  EXPECT_NE(console_.find("        0.500000\r\n" + lines), std::string::npos);
  ASSERT_EQ(gReleases.size(), 3u);
  const int codes[] = {30, -7, 20};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(gReleases[k].code, codes[k]);
    EXPECT_EQ(gReleases[k].tnow, 0.5);
    // Lines at 0 and at the first step's end, then the one line of the
    // release, written before the first event routine.
    EXPECT_EQ(gReleases[k].dataLines, 3u);
  }
  const auto rows = DataRows(ReadFile("T.DAT"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][0], 0.5);
  EXPECT_EQ(Sim.StateEventsExecuted, 3);
}

TEST_F(StateEvents, BouncingBallReversesAtTheFloor) {
  Hooks.DerivHook = BallModel;
  Hooks.EventHook = Bounce;
  Sim.NumDD = 2;
  Sim.NumEquations = 2;
  Sim.SS(1) = 10;
  Sim.SS(2) = 0;
  Sim.EndTime = 11.5;
  Sim.RecordDelta = 0.05;
  Sim.MaxStep = 0.1;
  Sim.MinStep = 1.0E-4;
  Sim.RelError = 1.0E-6;
  Sim.AbsError = 1.0E-6;
  Sim.NumRecorded = 3;
  Sim.RecordedVars(2).VarKind = 1;
  Sim.RecordedVars(2).VarIndex = 1;
  Sim.RecordedVars(3).VarKind = 1;
  Sim.RecordedVars(3).VarIndex = 2;
  Sim.NumStateEvents = 1;
  const double band = 1.0E-3;
  Sim.StateEvents(1) = Definition(1, 1, 1, band, 0);
  Sim.PrintStateRelease = false;
  CONTROL();

  // Dropped from 10 it lands at t1 = sqrt(20 / g); each flight after a
  // bounce lasts 0.9 times the one before, the first one 2 * 0.9 * t1.
  const double t1 = std::sqrt(2 * 10 / kG);
  std::vector<double> expected{t1};
  for (double flight = 2 * 0.9 * t1; expected.back() + flight < 11.5; flight *= 0.9)
    expected.push_back(expected.back() + flight);
  ASSERT_EQ(expected.size(), 5u);
  ASSERT_EQ(gReleases.size(), expected.size());
  double drift = 0;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    // Released on the floor, within the band below it, while falling. A
    // bounce comes late by at most the band over the speed, and the speed
    // reversed then is higher by g times that delay, which lengthens the
    // flight by 1.8 times the delay: the lags add up over the bounces.
    EXPECT_LE(gReleases[k].ss1, 0);
    EXPECT_GE(gReleases[k].ss1, -band);
    EXPECT_LT(gReleases[k].ss2, 0);
    drift += 3 * band / (std::pow(0.9, double(k)) * kG * t1);
    EXPECT_NEAR(gReleases[k].tnow, expected[k], drift);
  }
  // The reversed velocity takes effect: the ball never sinks below the band.
  const auto rows = DataRows(ReadFile("T.DAT"));
  ASSERT_GT(rows.size(), 200u);
  double lowest = 0, highest = 0;
  for (const auto& row : rows) {
    lowest = std::min(lowest, row[1]);
    if (row[0] > expected[0]) highest = std::max(highest, row[1]);
  }
  EXPECT_GE(lowest, -band - 5.0E-7);
  // The first bounce rises to 0.81 of the drop.
  EXPECT_NEAR(highest, 8.1, 0.01);
  // Not printed: the release lines go to the report file only.
  const std::string report = Report();
  std::size_t lines = 0;
  for (std::size_t at = report.find("THRESHOLD CROSSED"); at != std::string::npos;
       at = report.find("THRESHOLD CROSSED", at + 1))
    ++lines;
  EXPECT_EQ(lines, 5u);
  EXPECT_EQ(console_.find("THRESHOLD CROSSED"), std::string::npos);
  EXPECT_EQ(report.find("SPECIFIED LOCAL ERROR"), std::string::npos);
  EXPECT_EQ(Sim.StateEventsExecuted, 5);
}


// A tank that drains as h' = -k h from h0 reaches h1 at ln(h0 / h1) / k.
constexpr double kDrain = 0.5, kFull = 8, kLowMark = 2;
void DrainModel() { DD(1) = -kDrain * SS(1); }
std::vector<std::string> gWarnings;
void CollectWarning(const std::string& line) { gWarnings.push_back(line); }

TEST_F(StateEvents, NarrowBandIsReleasedOnceNearTheClosedFormCrossing) {
  // The crossing speed at h1 is k h1 = 1, so a band of W is W in time; a
  // band the halving cannot land in (down to its shortest step of 1.0E-9,
  // or narrower than the spacing of the stored level at 2, some 1.8E-12)
  // is released at the end of the shortest step that crossed, with one
  // warning and one report line.
  struct Case {
    double tolerance;
    bool mustWarn;  // the band is out of the halving's reach
  };
  const Case cases[] = {{1.0E-6, false}, {1.0E-8, false}, {1.0E-9, false},
                        {1.0E-10, true}, {1.0E-11, true}, {1.0E-12, true}};
  const double crossing = std::log(kFull / kLowMark) / kDrain;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tolerance);
    TearDown();  // each case in a scratch directory of its own
    SetUp();
    // After the fixture's reset, which puts the warnings back on standard
    // error.
    SetWarningSink(CollectWarning);
    gWarnings.clear();
    Hooks.DerivHook = DrainModel;
    Sim.NumDD = 1;
    Sim.NumEquations = 1;
    Sim.SS(1) = kFull;
    Sim.EndTime = 4;
    Sim.RecordDelta = 10;
    Sim.MaxStep = 0.1;
    Sim.MinStep = 1.0E-6;
    Sim.AbsError = 1.0E-12;
    Sim.RelError = 1.0E-12;
    Sim.NumStateEvents = 1;
    Sim.StateEvents(1) = Definition(3, 1, 1, c.tolerance, kLowMark);
    Sim.PrintStateRelease = false;
    CONTROL();

    ASSERT_EQ(gReleases.size(), 1u);
    EXPECT_EQ(gReleases[0].code, 3);
    // Released after the crossing, at most the band (or the shortest step)
    // later; 1.0E-10 allows for the integration's and the store's error.
    const double late = std::max(c.tolerance, kShortestHalving);
    EXPECT_GE(gReleases[0].tnow, crossing - 1.0E-10);
    EXPECT_LE(gReleases[0].tnow, crossing + late + 1.0E-10);
    EXPECT_LE(gReleases[0].ss1, kLowMark);
    EXPECT_EQ(Sim.StateEventsExecuted, 1);
    const std::string report = Report();
    const std::size_t noted = report.find(" THRESHOLD TOLERANCE NOT REACHED, S.EVENT TYPE(  3) AT ");
    if (c.mustWarn) {
      EXPECT_GT(gReleases[0].tnow, crossing + c.tolerance - 1.0E-10);
      ASSERT_EQ(gWarnings.size(), 1u);
      EXPECT_NE(gWarnings[0].find("state event 3 released at 2.77258"), std::string::npos) << gWarnings[0];
      EXPECT_NE(gWarnings[0].find("tolerance "), std::string::npos) << gWarnings[0];
      EXPECT_NE(noted, std::string::npos) << report;
      EXPECT_LT(noted, report.find(" THRESHOLD CROSSED, S.EVENT TYPE(  3) RELEASED AT     2.77258"));
    }
    // A warning comes with its report line, and only then.
    EXPECT_EQ(gWarnings.size(), noted == std::string::npos ? 0u : 1u);
  }
  SetWarningSink(nullptr);
}

// Through the program in batch mode: the tank refilled at each release, so
// that each run of two crosses three times, all out of the halving's reach.
// The warning comes once a run, named with the program and the run, and the
// report line once a run before its first release line.
void DrainSetUp() {
  Sim.NumberOfRuns = 2;
  Sim.NumDD = 1;
  Sim.SS(1) = kFull;
  Sim.EndTime = 3 * std::log(kFull / kLowMark) / kDrain + 0.5;
  Sim.RecordDelta = 10;
  Sim.MaxStep = 0.1_r;
  Sim.MinStep = 1.0E-6_r;
  Sim.AbsError = 1.0E-12_r;
  Sim.RelError = 1.0E-12_r;
  Sim.NumStateEvents = 1;
  Sim.StateEvents(1) = Definition(3, 1, 1, 1.0E-12, kLowMark);
}

TEST_F(StateEvents, NarrowBandWarnsOnceARunInBatchMode) {
  ModelDefinition m;
  m.programName = "drain";
  m.InitHook = DrainSetUp;
  m.DerivHook = DrainModel;
  m.EventHook = [](std::int16_t) { Sim.SS(1) = kFull; };
  m.reportFileName = "DRAIN.RPT";
  m.dataFileName = "DRAIN.DAT";
  char prog[] = "drain", batch[] = "--batch", quiet[] = "--quiet";
  char* argv[] = {prog, batch, quiet, nullptr};
  // The program from its start, not from the fixture's run initialisation.
  ResetAll();
  SetClock(&clock_);
  Console.CaptureInto(&console_);
  ::testing::internal::CaptureStderr();
  const int status = RunProgram(3, argv, m);
  const std::string err = ::testing::internal::GetCapturedStderr();
  SetWarningSink(nullptr);
  EXPECT_EQ(status, kExitOk) << err;
  const std::regex warning(
      "drain: run ([12]): warning: state event 3 released at (2\\.77258[0-9]+) without reaching its tolerance "
      "1e-12: the crossing is located to within a step of 1e-09\n");
  std::vector<std::string> runs;
  for (std::sregex_iterator i(err.begin(), err.end(), warning), end; i != end; ++i) runs.push_back((*i)[1]);
  EXPECT_EQ(runs, (std::vector<std::string>{"1", "2"})) << err;
  const std::string report = ReadFile("DRAIN.RPT");
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = report.find(what); at != std::string::npos; at = report.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(" THRESHOLD CROSSED, S.EVENT TYPE(  3) RELEASED AT "), 6u);
  EXPECT_EQ(count(" THRESHOLD TOLERANCE NOT REACHED, S.EVENT TYPE(  3) AT     2.77258"), 2u);
  EXPECT_EQ(count(", TOLERANCE  1.00000E-12\r\n THRESHOLD CROSSED"), 2u);
}

}  // namespace
}  // namespace velk
