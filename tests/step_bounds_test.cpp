// The step bounds a model sets: a set-up whose MinStep lies above MaxStep
// takes every step without the error test, which the batch program says once
// on standard error and runs all the same, its files as they would be
// without the line; and the state at EndTime, written by an event there.
//
// The model: y' = -y from y(0) = 1, three runs, y recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/text_format.hpp"
#include "calendar/event_calendar.hpp"
#include "executive/run_driver.hpp"
#include "program/program_entry.hpp"
#include "reports/recorded_data.hpp"
#include "report_fixture.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"
#include "test_files.hpp"

namespace velk {
namespace {

// The step bounds of a run, by its number.
std::function<void(int run, SimCommon&)> gSteps;
bool gNoEquations = false;

void DecayInit() {
  SimCommon& s = Sim;
  s.NumberOfRuns = 3;
  s.NumDD = gNoEquations ? 0 : 1;
  SS(1) = 1;
  s.EndTime = 40;
  s.RecordDelta = 10;
  s.NumRecorded = 2;
  s.RecordedVars(2).VarKind = VarKind::SS;
  s.RecordedVars(2).VarIndex = 1;
  s.RecordedVars(2).Title = "y";
  if (gSteps) gSteps(s.RunNumber, s);
}

void Decay() { DD(1) = -SS(1); }

ModelDefinition DecayModel() {
  ModelDefinition m;
  m.programName = "decay";
  m.InitHook = DecayInit;
  m.DerivHook = Decay;
  m.reportFileName = "DECAY.RPT";
  m.dataFileName = "DECAY.DAT";
  return m;
}

class StepBounds : public report_test::ReportFixture {
 protected:
  StepBounds() : ReportFixture({.dirStem = "velk_step_bounds", .reportName = "DECAY.RPT", .dataName = "DECAY.DAT"}) {}
  void TearDown() override {
    gSteps = nullptr;
    gNoEquations = false;
    ReportFixture::TearDown();
  }
  // The model run with --batch --quiet; its standard error in err.
  static int RunBatch(const ModelDefinition& m, std::string& err) {
    char prog[] = "decay", batch[] = "--batch", quiet[] = "--quiet";
    char* argv[] = {prog, batch, quiet, nullptr};
    ::testing::internal::CaptureStderr();
    const int status = RunProgram(3, argv, m);
    err = ::testing::internal::GetCapturedStderr();
    return status;
  }
  std::string File(const char* name) const { return test_files::ReadFile(dir_ / name); }
};

// The run's own default: MinStep is 0.01 x the MaxStep of the run
// initialisation, 1.0E20, so a model that sets MaxStep alone crosses them.
void MaxStepAlone(double maxStep, SimCommon& s) {
  s.MaxStep = maxStep;
  s.MinStep = 0.01_r * 1.0E20_r;
}

struct Case {
  const char* what;
  std::function<void(int, SimCommon&)> steps;
  std::string err;  // standard error of the three runs
  bool noEquations = false;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }
};

const std::string kCrossed20 = "MinStep 1e+18 > MaxStep 20: no step is error-controlled";

TEST_F(StepBounds, CrossedBoundsAreSaidOnceForEachPairAndTheRunsGoOn) {
  const std::vector<Case> cases{
      {"MaxStep alone in every run", [](int, SimCommon& s) { MaxStepAlone(20, s); },
       "decay: run 1: warning: " + kCrossed20 + "\n"},
      {"MaxStep alone from run 2", [](int run, SimCommon& s) { if (run >= 2) MaxStepAlone(20, s); },
       "decay: run 2: warning: " + kCrossed20 + "\n"},
      {"other bounds in run 3",
       [](int run, SimCommon& s) {
         MaxStepAlone(run == 3 ? 10 : 20, s);
         if (run == 3) s.MinStep = 10.5_r;
       },
       "decay: run 1: warning: " + kCrossed20 + "\n" +
           "decay: run 3: warning: MinStep 10.5 > MaxStep 10: no step is error-controlled\n"},
      // Fixed steps on purpose: each is error-tested at MinStep.
      {"MinStep equal to MaxStep",
       [](int, SimCommon& s) {
         s.MaxStep = 0.5_r;
         s.MinStep = 0.5_r;
       },
       ""},
      {"sound bounds",
       [](int, SimCommon& s) {
         s.MaxStep = 0.5_r;
         s.MinStep = 0.001_r;
       },
       ""},
      // Without equations the run takes no steps.
      {"no equations", [](int, SimCommon& s) { MaxStepAlone(20, s); }, "", true},
  };
  for (const Case& c : cases) {
    ResetAll();
    SetClock(&clock_);
    gSteps = c.steps;
    gNoEquations = c.noEquations;
    std::string err;
    EXPECT_EQ(RunBatch(DecayModel(), err), kExitOk) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
    // The three runs whole.
    EXPECT_NE(File("DECAY.RPT").find("RUN NUMBER:3\r\n"), std::string::npos) << c.what;
  }
}

// The warning goes to standard error alone: the report and the data file are
// those of the same runs made without the batch set-up step that gives it.
TEST_F(StepBounds, TheWarningLeavesTheFilesAsTheyWouldBe) {
  gSteps = [](int, SimCommon& s) { MaxStepAlone(20, s); };
  std::string err;
  ASSERT_EQ(RunBatch(DecayModel(), err), kExitOk);
  ASSERT_EQ(err, "decay: run 1: warning: " + kCrossed20 + "\n");
  const std::string report = File("DECAY.RPT"), data = File("DECAY.DAT");
  // The untested steps of 20: y grows where it should decay to e^-40.
  EXPECT_NE(data.find("\r\n      40.000000  92484716.293000\r\n"), std::string::npos) << data;

  ResetAll();
  SetClock(&clock_);
  gSteps = [](int, SimCommon& s) { MaxStepAlone(20, s); };
  const ModelDefinition m = DecayModel();
  Hooks = ModelHooks{};
  Hooks.InitHook = m.InitHook;
  Hooks.DerivHook = m.DerivHook;
  Heap.Reset(m.memoryBudget);
  Console.Silence(true);
  RprtFileName = m.reportFileName;
  DataFileName = m.dataFileName;
  RUNDRIVER();
  Console.Silence(false);
  EXPECT_EQ(File("DECAY.RPT"), report);
  EXPECT_EQ(File("DECAY.DAT"), data);
}

// The state at EndTime: an event scheduled there, from PreRunHook (after the
// set-up, which may change EndTime), whose routine writes a data line and a
// report line with eleven digits.
constexpr std::int16_t kAtEnd = 9;

void ScheduleAtEnd() { SCHEDUL(kAtEnd, Sim.EndTime - Sim.TNOW); }

void Events(std::int16_t code) {
  if (code == kAtEnd) {
    RECORDDATA(RecordMode::Line);
    ReportFile << " Y(1) AT END TIME: " << Sci(SS(1), 17) << kEol;
  }
}

TEST_F(StepBounds, AnEventAtEndTimeWritesTheStateThere) {
  gSteps = [](int, SimCommon& s) {
    s.NumberOfRuns = 1;
    s.EndTime = 2;
    s.RecordDelta = 0.3_r;  // no save point falls on EndTime
    s.MaxStep = 0.5_r;
    s.MinStep = 0.0001_r;
    s.AbsError = s.RelError = 1.0E-9_r;
  };
  ModelDefinition m = DecayModel();
  m.PreRunHook = ScheduleAtEnd;
  m.EventHook = Events;
  std::string err;
  ASSERT_EQ(RunBatch(m, err), kExitOk);
  EXPECT_EQ(err, "");
  const std::string report = File("DECAY.RPT");
  const std::string label = " Y(1) AT END TIME: ";
  const auto at = report.find(label);
  ASSERT_NE(at, std::string::npos) << report;
  EXPECT_NEAR(std::stod(report.substr(at + label.size())), std::exp(-2.0), 1e-8) << report;
  // The event's batch ends the run: its line is the data file's last, at
  // EndTime, after the save point at 1.8.
  const std::string data = File("DECAY.DAT");
  const std::string tail = "       1.800000       0.165299\r\n       2.000000       0.135335\r\n";
  ASSERT_GE(data.size(), tail.size());
  EXPECT_EQ(data.substr(data.size() - tail.size()), tail) << data;
}

}  // namespace
}  // namespace velk
