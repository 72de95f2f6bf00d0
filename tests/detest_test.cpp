// The integrator on five problems of the non-stiff test set of Hull,
// Enright, Fellen and Sedgwick (1972), each run as a model program runs: a
// ModelDefinition whose hooks set the problem up, evaluate its equations
// and take its values at t = 20, run in batch mode. At three error limits
// the error at t = 20 must stay within a measured factor of the limit, and
// must fall as the limit does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/runtime_error.hpp"
#include "bench/detest_problems.hpp"
#include "calendar/event_calendar.hpp"
#include "program/program_entry.hpp"
#include "report_fixture.hpp"
#include "sim/sim_common.hpp"

namespace velk {
namespace {

namespace fs = std::filesystem;

// The problems in their standard forms, their initial values and their
// values at t = 20 (closed forms, and for E2 a reference value computed
// once at a tolerance of 1e-16) are those of the work-precision figures.
namespace detest = velk_bench::detest;
constexpr double kEnd = detest::kEndTime;

struct Problem {
  const char* name;
  // The largest error at t = 20 over the tolerance, at any of the three.
  double factor;
  // The most evaluations of the equations a run at 1e-8 may take.
  long evaluations;
  const detest::Problem& Form() const { return detest::Find(name); }
};

// The problem being run, and what its run left.
const Problem* gProblem = nullptr;
double gTolerance = 0;
double gEndValues[10];
double gEndTime = -1;
long gEvaluations = 0;

constexpr std::int16_t kEndEvent = 1;

void Init() {
  SimCommon& s = Sim;
  s.NumDD = static_cast<std::int16_t>(gProblem->Form().n);
  s.NumSS = 0;
  const detest::Problem& form = gProblem->Form();
  double y0[detest::kMaxSize];
  detest::Initial(form, y0);
  for (int i = 0; i < form.n; ++i) SS(i + 1) = y0[i];
  s.RelError = gTolerance;
  s.AbsError = gTolerance;
  // A MaxStep as long as the run, and a MinStep far below any step the
  // error limits ask for: every step is under the error test.
  s.MaxStep = kEnd;
  s.MinStep = 1.0E-9;
  s.EndTime = kEnd;
  // An event at t = 20: the step before it is cut to end there exactly.
  SCHEDUL(kEndEvent, kEnd);
}

void Equations() {
  ++gEvaluations;
  double y[detest::kMaxSize] = {}, d[detest::kMaxSize] = {};
  const detest::Problem& form = gProblem->Form();
  const int n = form.n;
  for (int i = 0; i < n; ++i) y[i] = SS(i + 1);
  detest::Derivative(form, double(TNOW), y, d);
  for (int i = 0; i < n; ++i) DD(i + 1) = d[i];
}

void Event(std::int16_t code) {
  if (code != kEndEvent) return;
  gEndTime = TNOW;
  for (int i = 0; i < gProblem->Form().n; ++i) gEndValues[i] = SS(i + 1);
  Sim.StopFlag = true;
}

class Detest : public report_test::ReportFixture {
 protected:
  Detest() : ReportFixture({.dirStem = "velk_detest"}) {}

  // One batch run of the problem at the tolerance, in a folder of its own;
  // the largest error of the components at t = 20.
  double Run(const Problem& p, double tolerance) {
    gProblem = &p;
    gTolerance = tolerance;
    gEndTime = -1;
    gEvaluations = 0;
    ResetCalendar();
    ResetSimCommon();
    Hooks = ModelHooks{};
    ModelDefinition model;
    model.programName = "detest";
    model.InitHook = Init;
    model.DerivHook = Equations;
    model.EventHook = Event;
    const fs::path folder = dir_ / (std::string(p.name) + "_" + std::to_string(++runs_));
    fs::create_directory(folder);
    fs::current_path(folder);
    std::string program = model.programName, batch = "--batch";
    char* argv[] = {program.data(), batch.data(), nullptr};
    EXPECT_EQ(RunProgram(2, argv, model), kExitOk);
    fs::current_path(dir_);
    EXPECT_EQ(gEndTime, kEnd);
    EXPECT_EQ(console_.find("SPECIFIED LOCAL ERROR"), std::string::npos);
    console_.clear();
    long double exact[detest::kMaxSize];
    detest::EndValue(p.Form(), exact);
    double worst = 0;
    for (int i = 0; i < p.Form().n; ++i) worst = std::fmax(worst, std::fabs(gEndValues[i] - double(exact[i])));
    return worst;
  }

  int runs_ = 0;
};

// The factors are the largest error over the tolerance measured at 1e-4,
// 1e-6 and 1e-8 (in brackets, at each of the three), rounded up to about
// twice the largest. The runs are deterministic (the framework's loops give
// the same bits on both instruction sets), so the margin is not for noise
// but for a harmless change of the step sequence. The integrator holds the
// local error of each step within the limits; the error at the end is what
// those errors grow into over the run, so the factor is the problem's:
//   A1, B2, C2 decay towards rest, and the errors of early steps decay with
//     the solution: below 1 (A1 0.096 0.0054 0.033; B2 0.56 0.079 0.055;
//     C2 0.030 0.10 0.098).
//   D5 passes its pericentre (r = 0.1, speed 4.4) three times; an error of
//     the orbit's period made there becomes a growing error of phase, the
//     largest of the set (50 870 893). Odeint's controlled dopri5 and
//     cash_karp54 do alike on it (536 451 300 and 319 484 442).
//   E2 has a limit cycle that attracts in amplitude but not in phase, so a
//     timing error is carried to the end (5.5 7.4 8.2).
// The error falls with the tolerance, though not evenly: D5's falls only
// 5.7-fold from 1e-4 to 1e-6 (dopri5's falls 2.2-fold from 1e-5 to 1e-6).
// So each hundredfold tighter tolerance must lower it at least threefold,
// and the whole ten-thousandfold at least 300-fold (measured: A1 29000,
// B2 100000, C2 3000, D5 560, E2 6700).
// Small errors bought with needless steps would pass all that: the runs at
// 1e-8 may take at most about 1.5 times the evaluations measured (A1 388,
// B2 472, C2 662, D5 2948, E2 2457; dopri5 takes 361, 433, 655, 3109, 2605).
TEST_F(Detest, EndPointErrorsFollowTheTolerance) {
  const Problem problems[] = {
      {"A1", 0.2, 600}, {"B2", 1, 700}, {"C2", 0.2, 1000}, {"D5", 2000, 4500}, {"E2", 20, 3700},
  };
  const double tolerances[] = {1.0E-4, 1.0E-6, 1.0E-8};
  for (const Problem& p : problems) {
    SCOPED_TRACE(p.name);
    double errors[3];
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(testing::Message() << "tolerance " << tolerances[k]);
      errors[k] = Run(p, tolerances[k]);
      EXPECT_LE(errors[k], p.factor * tolerances[k]);
    }
    EXPECT_LE(gEvaluations, p.evaluations);
    EXPECT_LT(errors[1], errors[0] / 3);
    EXPECT_LT(errors[2], errors[1] / 3);
    EXPECT_LT(errors[2], errors[0] / 300);
  }
}

}  // namespace
}  // namespace velk
