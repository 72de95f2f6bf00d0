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
#include "calendar/event_calendar.hpp"
#include "program/program_entry.hpp"
#include "report_fixture.hpp"
#include "sim/sim_common.hpp"

namespace velk {
namespace {

namespace fs = std::filesystem;

// The problems in the forms used here (all on [0, 20]):
//   A1  y' = -y, y(0) = 1; y = e^-t.
//   B2  y1' = -y1 + y2, y2' = y1 - 2 y2 + y3, y3' = y2 - y3, y(0) = (2, 0, 1);
//       the matrix has the eigenvalues 0, -1, -3, and
//       y = (1 + e^-t/2 + e^-3t/2, 1 - e^-3t, 1 - e^-t/2 + e^-3t/2).
//   C2  the chain of ten: y1' = -y1, yi' = (i-1) y(i-1) - i yi (i = 2..9),
//       y10' = 9 y9, y(0) = (1, 0, ..., 0); yi = e^-t (1 - e^-t)^(i-1) for
//       i <= 9 and y10 = (1 - e^-t)^9.
//   D5  the two-body orbit of eccentricity 0.9: with r = |(y1, y2)|,
//       y1' = y3, y2' = y4, y3' = -y1 / r^3, y4' = -y2 / r^3,
//       y(0) = (0.1, 0, 0, sqrt(19)); with E - 0.9 sin E = t (Kepler's
//       equation), y = (cos E - 0.9, sqrt(0.19) sin E, -sin E / (1 - 0.9 cos E),
//       sqrt(0.19) cos E / (1 - 0.9 cos E)).
//   E2  van der Pol: y1' = y2, y2' = (1 - y1^2) y2 - y1, y(0) = (2, 0); no
//       closed form. Its values at t = 20 were computed once by Boost.Odeint's
//       controlled runge_kutta_fehlberg78 in long double at absolute and
//       relative tolerance 1e-16 (bench/detest_reference.cpp, built as
//       velk_detest_reference; a run at 1e-18 differs by 1.7e-15).
constexpr double kEnd = 20;

void A1(double, const double* y, double* d) { d[0] = -y[0]; }
void B2(double, const double* y, double* d) {
  d[0] = -y[0] + y[1];
  d[1] = y[0] - 2 * y[1] + y[2];
  d[2] = y[1] - y[2];
}
void C2(double, const double* y, double* d) {
  d[0] = -y[0];
  for (int i = 1; i < 9; ++i) d[i] = i * y[i - 1] - (i + 1) * y[i];
  d[9] = 9 * y[8];
}
void D5(double, const double* y, double* d) {
  const double r2 = y[0] * y[0] + y[1] * y[1];
  const double r3 = r2 * std::sqrt(r2);
  d[0] = y[2];
  d[1] = y[3];
  d[2] = -y[0] / r3;
  d[3] = -y[1] / r3;
}
void E2(double, const double* y, double* d) {
  d[0] = y[1];
  d[1] = (1 - y[0] * y[0]) * y[1] - y[0];
}

void A1End(double* y) { y[0] = std::exp(-kEnd); }
void B2End(double* y) {
  const double a = std::exp(-kEnd), b = std::exp(-3 * kEnd);
  y[0] = 1 + a / 2 + b / 2;
  y[1] = 1 - b;
  y[2] = 1 - a / 2 + b / 2;
}
void C2End(double* y) {
  const double a = std::exp(-kEnd);
  double power = 1;
  for (int i = 0; i < 9; ++i, power *= 1 - a) y[i] = a * power;
  y[9] = power;
}
void D5End(double* y) {
  const double e = 0.9;
  double E = kEnd;
  for (int k = 0; k < 50; ++k) E -= (E - e * std::sin(E) - kEnd) / (1 - e * std::cos(E));
  const double q = std::sqrt(1 - e * e), d = 1 - e * std::cos(E);
  y[0] = std::cos(E) - e;
  y[1] = q * std::sin(E);
  y[2] = -std::sin(E) / d;
  y[3] = q * std::cos(E) / d;
}
void E2End(double* y) {
  y[0] = 2.0081497621749486;
  y[1] = -0.042508875273203836;
}

struct Problem {
  const char* name;
  int n;
  double y0[10];
  void (*f)(double t, const double* y, double* d);
  void (*end)(double* y);
  // The largest error at t = 20 over the tolerance, at any of the three.
  double factor;
  // The most evaluations of the equations a run at 1e-8 may take.
  long evaluations;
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
  s.NumDD = static_cast<std::int16_t>(gProblem->n);
  s.NumSS = 0;
  for (int i = 0; i < gProblem->n; ++i) SS(i + 1) = gProblem->y0[i];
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
  double y[10] = {}, d[10] = {};
  const int n = gProblem->n;
  for (int i = 0; i < n; ++i) y[i] = SS(i + 1);
  gProblem->f(TNOW, y, d);
  for (int i = 0; i < n; ++i) DD(i + 1) = d[i];
}

void Event(std::int16_t code) {
  if (code != kEndEvent) return;
  gEndTime = TNOW;
  for (int i = 0; i < gProblem->n; ++i) gEndValues[i] = SS(i + 1);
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
    double exact[10];
    p.end(exact);
    double worst = 0;
    for (int i = 0; i < p.n; ++i) worst = std::fmax(worst, std::fabs(gEndValues[i] - exact[i]));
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
      {"A1", 1, {1}, A1, A1End, 0.2, 600},
      {"B2", 3, {2, 0, 1}, B2, B2End, 1, 700},
      {"C2", 10, {1}, C2, C2End, 0.2, 1000},
      {"D5", 4, {0.1, 0, 0, std::sqrt(19.0)}, D5, D5End, 2000, 4500},
      {"E2", 2, {2, 0}, E2, E2End, 20, 3700},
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
