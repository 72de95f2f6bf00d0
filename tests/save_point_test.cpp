// The data lines at the save points: a step that ends on a save point writes
// its line once, and without lines at events every save point from the start
// of the run up to EndTime gets its line, whatever the steps and events.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/event_calendar.hpp"
#include "executive/control.hpp"
#include "model/eco_model.hpp"
#include "program/program_entry.hpp"
#include "report_fixture.hpp"

namespace velk {
namespace {

void Clock() { Sim.SS(1) = Sim.TNOW; }

// The times of the data lines of a data file, as they are printed.
std::vector<std::string> LineTimes(const std::string& data) {
  std::vector<std::string> times;
  const std::size_t start = data.find(";$DATA\r\n");
  if (start == std::string::npos) return times;
  for (std::size_t at = start + 8; at < data.size();) {
    const std::size_t end = data.find("\r\n", at);
    if (end == std::string::npos) break;
    const std::string time = data.substr(at, 15);
    times.push_back(time.substr(time.find_first_not_of(' ')));
    at = end + 2;
  }
  return times;
}

// Every save point k * delta up to endTime, as a data line prints its time.
std::vector<std::string> SavePointTimes(double delta, double endTime) {
  std::vector<std::string> times;
  for (int k = 0; k * delta <= endTime + 1.0E-9; ++k) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", k * delta);
    times.push_back(buf);
  }
  return times;
}

// The lines are the save points up to endTime, each once and in order; the
// run's last step, which ends past endTime, may end on the next one and
// write its line too.
void ExpectALineAtEverySavePoint(const std::string& data, double delta, double endTime) {
  const std::vector<std::string> times = LineTimes(data);
  std::vector<std::string> due = SavePointTimes(delta, endTime);
  if (times.size() == due.size() + 1) due = SavePointTimes(delta, endTime + delta);
  EXPECT_EQ(times, due);
}

class SavePoints : public report_test::ReportFixture {
 protected:
  // A run of its own, recording the time and SS(1).
  std::string Data() {
    DataFile.Close();
    return report_test::ReadFile(dir_ / "ECO.DAT");
  }
  static void RecordSS1() {
    SimCommon& s = Sim;
    s.NumRecorded = 2;
    s.RecordedVars(2).VarKind = 1;
    s.RecordedVars(2).VarIndex = 1;
    s.RecordedVars(2).Title = "clock";
  }
};

TEST_F(SavePoints, AStepEndingOnASavePointWritesOneLine) {
  StartRun();
  SimCommon& s = Sim;
  // One state equation and no integration: every step is exactly MaxStep.
  s.NumSS = 1;
  s.NumEquations = 1;
  s.RecordDelta = 0.5;
  s.MaxStep = 0.5;
  s.MinStep = 0.005;
  s.EndTime = 2;
  RecordSS1();
  Hooks.DerivHook = Clock;
  CONTROL();
  const std::string data = Data();
  const std::string lines = data.substr(data.find(";$DATA\r\n") + 8);
  std::string expected;
  for (const char* t : {"0.000000", "0.500000", "1.000000", "1.500000", "2.000000", "2.500000"})
    expected += "  " + report_test::B(13 - 8) + t + "  " + report_test::B(13 - 8) + t + "\r\n";
  EXPECT_EQ(lines, expected);
}

// ---------------------------------------------------------------------------
// Without lines at events. The model: DD(1) = XX(1), integrated into SS(1);
// a discrete event or a state event doubles XX(1), so that a line written
// from a step that was computed again shows a value the run never had.

std::vector<double> gReleases;  // the clock at each event
void Growth() { Sim.DD(1) = Sim.XX(1); }
void Double(std::int16_t) {
  gReleases.push_back(Sim.TNOW);
  Sim.XX(1) = 2 * Sim.XX(1);
}
// SS(1) at time t: from 0 at rate 1, the rate doubled at every release.
double Expected(double t) {
  double v = 0, from = 0, rate = 1;
  for (double r : gReleases) {
    if (r >= t) break;
    v += rate * (r - from);
    from = r;
    rate *= 2;
  }
  return v + rate * (t - from);
}

struct SwitchOffCase {
  const char* name;
  double maxStep, minStep;  // equal, the steps are MaxStep unless cut
  double recordDelta, endTime;
  std::vector<double> events;  // discrete events, code 1
  double threshold;            // a state event when SS(1) rises to it; 0 for none
};

void PrintTo(const SwitchOffCase& c, std::ostream* os) { *os << c.name; }

class SavePointsSwitchOff : public SavePoints, public ::testing::WithParamInterface<SwitchOffCase> {};

TEST_P(SavePointsSwitchOff, ALineAtEverySavePointUpToTheEnd) {
  const SwitchOffCase& c = GetParam();
  StartRun();
  SimCommon& s = Sim;
  s.NumDD = 1;
  s.NumEquations = 1;
  s.SS(1) = 0;
  s.XX(1) = 1;
  s.MaxStep = c.maxStep;
  s.MinStep = c.minStep;
  s.RecordDelta = c.recordDelta;
  s.EndTime = c.endTime;
  s.RecordAtEvents = false;
  s.PrintDiscreteRelease = false;
  RecordSS1();
  for (double t : c.events) SCHEDUL(1, t, {});
  if (c.threshold > 0) {
    s.NumStateEvents = 1;
    StateEventSpec& e = s.StateEvents(1);
    e.EventCode = 2;
    e.VarKind = VarKind::SS;
    e.VarIndex = 1;
    e.Direction = Direction::Rising;
    e.ThresholdKind = ThresholdKind::Constant;
    e.Tolerance = 1.0E-3;
    e.SetThresholdValue(c.threshold);
    s.PrintStateRelease = false;
  }
  gReleases.clear();
  Hooks.DerivHook = Growth;
  Hooks.EventHook = Double;
  CONTROL();
  const std::string data = Data();
  ExpectALineAtEverySavePoint(data, c.recordDelta, c.endTime);
  // The values too are those of the run: each line's SS(1) lies on the
  // curve that the events bend, at the line's own time.
  EXPECT_EQ(gReleases.size(), c.events.size() + (c.threshold > 0 ? 1 : 0));
  const std::string lines = data.substr(data.find(";$DATA\r\n") + 8);
  std::istringstream in(lines);
  for (double t, v; in >> t >> v;) EXPECT_NEAR(v, Expected(t), 2.0E-6) << "at " << t;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavePointsSwitchOff,
    ::testing::Values(
        SwitchOffCase{"steps_equal_to_the_delta", 0.025, 0.025, 0.025, 1, {}, 0},
        SwitchOffCase{"steps_a_quarter_of_the_delta", 0.025, 0.025, 0.1, 1, {}, 0},
        SwitchOffCase{"steps_that_do_not_divide_the_delta", 0.03, 0.03, 0.1, 1, {}, 0},
        SwitchOffCase{"steps_larger_than_the_delta", 0.25, 0.25, 0.1, 1, {}, 0},
        SwitchOffCase{"steps_equal_with_events_on_and_between_points", 0.025, 0.025, 0.025, 1, {0.3, 0.4125}, 0},
        SwitchOffCase{"steps_larger_with_events", 0.25, 0.25, 0.1, 1, {0.3, 0.55}, 0},
        SwitchOffCase{"steps_equal_with_a_state_event", 0.025, 0.025, 0.025, 1, {}, 0.3333}),
    [](const auto& p) { return std::string(p.param.name); });

// ECO without lines at events, with steps that end on the save points from
// the first step on, as when MinStep is the step of the whole run.
TEST_F(SavePoints, EcoWithoutLinesAtEventsRecordsEverySavePoint) {
  std::string args[] = {"eco", "--batch", "--quiet", "--set", "RecordAtEvents=NO", "--set", "MinStep=0.025"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ASSERT_EQ(RunProgram(int(argv.size()) - 1, argv.data(), eco::Model()), 0);
  ExpectALineAtEverySavePoint(report_test::ReadFile(dir_ / "ECO.DAT"), 0.025, 2);
}

}  // namespace
}  // namespace velk
