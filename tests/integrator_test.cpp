// The variable-step Runge-Kutta-Fehlberg integrator: single steps against
// the known stability polynomials of the pair, the error test and the step
// proposal, the exits at and below the minimum step, whole runs against
// closed-form solutions, and the refusal of runs whose step controls cannot
// let the clock advance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/runtime_error.hpp"
#include "base/text_file.hpp"
#include "executive/control.hpp"
#include "executive/loop_lines.hpp"
#include "executive/run_driver.hpp"
#include "integration/integrator.hpp"
#include "program_end.hpp"
#include "report_fixture.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"

namespace velk {
namespace {

using test_files::ReadFile;
using test_files::DataRows;

// What the test models saw: every evaluation's time, the derivative the
// integrator took as K1 at its first stage, and a count of the calls.
int gCalls = 0;
std::vector<double> gStageTimes;
std::vector<double> gStageSteps;  // StepTaken at each evaluation
std::vector<double> gFirstK1;
double gLambda = 0;   // y' = gLambda * y
double gConstant = 0; // y' = gConstant

void Record() {
  ++gCalls;
  gStageTimes.push_back(Sim.TNOW);
  gStageSteps.push_back(Sim.StepTaken);
}

void LinearModel() {
  Record();
  DD(1) = gLambda * SS(1);
}
void ConstantModel() {
  Record();
  DD(1) = gConstant;
}
// y' = 5 t^4 and z' = 4 t^3: the fifth-order weights integrate both
// exactly, and the fourth-order ones the second.
void QuarticModel() {
  Record();
  const double t = TNOW;
  DD(1) = 5 * t * t * t * t;
  DD(2) = 4 * t * t * t;
}

// Models with closed-form solutions for whole runs, scaled by 1000 so that
// the six decimals of the data file keep ten significant digits.
void KeepFirstK1(int n) {
  ++gCalls;
  if (gCalls == 2)  // the first stage of the first step
    for (int i = 1; i <= n; ++i) gFirstK1.push_back(Sim.PrevDD(i));
}
void DecayModel() {
  KeepFirstK1(1);
  DD(1) = -SS(1);
}
void CosineModel() {
  KeepFirstK1(1);
  DD(1) = 1000 * std::cos(double(TNOW));
}
void OscillatorModel() {
  KeepFirstK1(2);
  DD(1) = SS(2);
  DD(2) = -4 * SS(1);
}

class Integrator : public report_test::ReportFixture {
 protected:
  Integrator()
      : ReportFixture({.dirStem = "velk_integrator", .today = {1991, 3, 4}, .now = {10, 20},
                       .reportName = "T.RPT", .dataName = "T.DAT"}) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportFixture::SetUp());
    PROJECTDEFAULTS();
    INITRUN();
    console_.clear();  // some tests set up again for each of their cases
    gCalls = 0;
    gStageTimes.clear();
    gStageSteps.clear();
    gFirstK1.clear();
  }

  // One call of the integrator for one equation from t0 = 1 and y0, with
  // K1 as given and limits as given, with the loop's local-error lines.
  StepOutcome OneStep(double y0, double k1, double h, double rel, double abs, double minStep, double maxStep) {
    Sim.NumDD = 1;
    Sim.NumEquations = 1;
    Sim.LastTime = 1;
    Sim.PrevSS(1) = y0;
    Sim.PrevDD(1) = k1;
    Sim.StepSize = h;
    Sim.NextStep = 0.777;  // shows whether the call wrote a proposal
    Sim.RelError = rel;
    Sim.AbsError = abs;
    Sim.MinStep = minStep;
    Sim.MaxStep = maxStep;
    LocalErrorLines lines;
    return INTEGRATE(&lines);
  }
};

// The factor of an accepted step: 5 for a tiny error ratio, else 0.9 / q^0.2.
double Growth(double q) { return q > 1.889568E-4 ? 0.9 / std::pow(q, 0.2) : 5.0; }

// For y' = lambda y the pair's results are polynomials in z = lambda H:
// R5 = 1 + z + z^2/2 + z^3/6 + z^4/24 + z^5/120 + z^6/2080, and the
// fourth-order one differs from it by -z^5/780 + z^6/2080.
double R5(double z) { return 1 + z + z * z / 2 + std::pow(z, 3) / 6 + std::pow(z, 4) / 24 + std::pow(z, 5) / 120 + std::pow(z, 6) / 2080; }
double Difference(double z) { return std::fabs(-std::pow(z, 5) / 780 + std::pow(z, 6) / 2080); }

struct LinearCase {
  const char* name;
  double lambda, h, rel, abs, maxStep;
};

TEST_F(Integrator, AcceptedLinearStepsGiveTheFifthOrderResultAndProposeTheNextStep) {
  const LinearCase cases[] = {
      {"relative test, growth 0.9/q^0.2", -2, 0.25, 1.0E-3, 0, 10},
      {"growth capped by MaxStep", -2, 0.25, 1.0E-3, 0, 0.3},
      {"tiny error, growth 5", -1, 0.01, 1.0E-5, 0, 10},
      {"absolute and relative", 3, 0.125, 1.0E-4, 1.0E-4, 10},
      {"RelError 0: the magnitudes unscaled", -4, 0.5, 0, 0.001, 10},
  };
  for (const LinearCase& c : cases) {
    SCOPED_TRACE(c.name);
    gCalls = 0;
    gStageTimes.clear();
    gLambda = c.lambda;
    Hooks.DerivHook = LinearModel;
    const double y0 = 2;
    EXPECT_EQ(OneStep(y0, c.lambda * y0, c.h, c.rel, c.abs, 1.0E-4, c.maxStep), StepOutcome::Accepted);

    const double z = c.lambda * c.h;
    const double y1 = R5(z) * y0;
    EXPECT_NEAR(Sim.SS(1), y1, 1.0E-10);
    EXPECT_NEAR(Sim.DD(1), c.lambda * Sim.SS(1), 1.0E-10);
    EXPECT_EQ(Sim.StepSize, Real(c.h));
    EXPECT_EQ(Sim.StepTaken, Real(c.h));
    EXPECT_NEAR(Sim.TNOW, 1 + c.h, 1.0E-11);

    // The allowed local error: RelError/2 of the magnitudes plus AbsError,
    // or the whole magnitudes plus AbsError when RelError is not positive.
    const double magnitudes = std::fabs(y0) + std::fabs(y1);
    const double allowed = c.rel > 0 ? c.rel / 2 * magnitudes + c.abs : magnitudes + c.abs;
    const double q = Difference(z) * y0 / allowed;
    ASSERT_LE(q, 1);
    const double proposal = std::fmin(Growth(q) * c.h, c.maxStep);
    EXPECT_NEAR(Sim.NextStep, proposal, 1.0E-9 * proposal);

    // One attempt: five stages at the Fehlberg nodes, then the new point.
    const double nodes[] = {0.25, 0.375, 12.0 / 13, 1, 0.5, 1};
    ASSERT_EQ(gStageTimes.size(), 6u);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(gStageTimes[k], 1 + nodes[k] * c.h, 1.0E-11) << "stage " << k;
  }
  EXPECT_EQ(console_.find("SPECIFIED LOCAL ERROR"), std::string::npos);
}

TEST_F(Integrator, PolynomialsOfLowDegreeAreIntegratedExactly) {
  // From t = 1 to 2: y' = 5t^4 gives 2^5 - 1, z' = 4t^3 gives 2^4 - 1, and
  // the fourth- and fifth-order results of z agree, so only y's error counts.
  Hooks.DerivHook = QuarticModel;
  Sim.NumDD = 2;
  Sim.NumEquations = 2;
  Sim.LastTime = 1;
  Sim.PrevSS(1) = 1;
  Sim.PrevSS(2) = 1;
  Sim.PrevDD(1) = 5;
  Sim.PrevDD(2) = 4;
  Sim.StepSize = 1;
  Sim.MinStep = 0.5;
  Sim.MaxStep = 100;
  Sim.RelError = 1;
  Sim.AbsError = 0;
  INTEGRATE();
  EXPECT_NEAR(Sim.SS(1), 32, 1.0E-9);
  EXPECT_NEAR(Sim.SS(2), 16, 1.0E-9);
  EXPECT_NEAR(Sim.DD(1), 80, 1.0E-9);
  EXPECT_EQ(gCalls, 6);
}

// A constant model with K1 = 119 and stage derivatives -16: the fifth-order
// weights cancel exactly (119 * 902880 = 16 * 6715170), so y1 = y0, while
// the error measure is 2090 * 135 and the local error estimate 0.375 H.
struct ErrorTestCase {
  const char* name;
  double y0, rel, abs, h, minStep;
  bool accepted;      // by the error test (or without one)
  double q;           // the error ratio of an accepted step; < 0: no test
  const char* line;   // the local-error line of a step rejected at MinStep
};

TEST_F(Integrator, ErrorTestAcceptsRejectsOrSkips) {
  const ErrorTestCase cases[] = {
      {"relative test fails at MinStep", 1, 1.0E-5, 0, 0.1, 0.1, false, 0,
       " SPECIFIED LOCAL ERROR EXCEEDED AT TIME:         1.050000\r\n"},
      {"RelError 0: magnitudes 2", 1, 0, 0, 0.1, 0.1, true, 0.0375 / 2, nullptr},
      {"RelError negative: the same test", 1, -1, 0, 0.1, 0.1, true, 0.0375 / 2, nullptr},
      {"RelError 0 with AbsError", 1, 0, 0.5, 0.1, 0.1, true, 0.0375 / 2.5, nullptr},
      {"absolute test fails at MinStep", 1, 0, 0, 8, 8, false, 0,
       " SPECIFIED LOCAL ERROR EXCEEDED AT TIME:         5.000000\r\n"},
      {"q exactly 1 is accepted", 1, 0, 1, 8, 1, true, 1, nullptr},
      {"y0 = y1 = 0 and AbsError 0: left out of the test", 0, 1.0E-5, 0, 0.1, 0.1, true, 0, nullptr},
      {"y0 = y1 = 0 and AbsError > 0: tested", 0, 1.0E-5, 1.0E-3, 0.1, 0.1, false, 0,
       " SPECIFIED LOCAL ERROR EXCEEDED AT TIME:         1.050000\r\n"},
      {"below MinStep: no test at all", 1, 1.0E-5, 0, 0.1, 0.2, true, -1, nullptr},
  };
  Hooks.DerivHook = ConstantModel;
  gConstant = -16;
  for (const ErrorTestCase& c : cases) {
    SCOPED_TRACE(c.name);
    gCalls = 0;
    console_.clear();
    const std::size_t reportBefore = Report().size();
    const StepOutcome outcome = OneStep(c.y0, 119, c.h, c.rel, c.abs, c.minStep, 100);
    EXPECT_EQ(outcome, c.line != nullptr ? StepOutcome::ErrorExceeded
                       : c.q < 0         ? StepOutcome::Untested
                                         : StepOutcome::Accepted);

    // Every exit finishes the step at t0 + H with one attempt: no retry.
    EXPECT_EQ(gCalls, 6);
    EXPECT_EQ(Sim.SS(1), c.y0);
    EXPECT_EQ(Sim.StepSize, Real(c.h));
    EXPECT_EQ(Sim.StepTaken, Real(c.h));
    EXPECT_NEAR(Sim.TNOW, 1 + c.h, 1.0E-11);
    const std::string reportAdded = Report().substr(reportBefore);
    if (c.accepted && c.q >= 0) {
      EXPECT_NEAR(Sim.NextStep, Growth(c.q) * c.h, 1.0E-9 * c.h);
    } else {
      EXPECT_EQ(Sim.NextStep, 0.777_r);
    }
    if (c.line != nullptr) {
      EXPECT_EQ(console_, c.line);
      EXPECT_EQ(reportAdded, c.line);
    } else {
      EXPECT_EQ(console_, "");
      EXPECT_EQ(reportAdded, "");
    }
  }
}

TEST_F(Integrator, RejectionsShrinkTheStepDownToMinStep) {
  // The estimate 0.375 H against an allowed 1.0E-5 fails at every size above
  // MinStep, so the call retries until it ends at MinStep with the line.
  Hooks.DerivHook = ConstantModel;
  gConstant = -16;
  const double minStep = 0.001;
  EXPECT_EQ(OneStep(1, 119, 2, 1.0E-5, 0, minStep, 100), StepOutcome::ErrorExceeded);

  ASSERT_EQ((gStageTimes.size() - 1) % 5, 0u);
  const std::size_t attempts = (gStageTimes.size() - 1) / 5;
  std::vector<double> sizes;
  for (std::size_t k = 0; k < attempts; ++k) sizes.push_back(4 * gStageSteps[5 * k]);
  ASSERT_GE(attempts, 3u);
  EXPECT_NEAR(sizes[0], 2, 1.0E-11);
  // q = 75000 at H = 2 is beyond 9^5: the floor factor 0.1.
  EXPECT_NEAR(sizes[1], 0.2, 1.0E-11);
  for (std::size_t k = 1; k < attempts; ++k) {
    SCOPED_TRACE(k);
    const double q = 0.375 * sizes[k - 1] / 1.0E-5;
    const double factor = q < 59049 ? 0.9 / std::pow(q, 0.2) : 0.1;
    EXPECT_LT(sizes[k], 0.9 * sizes[k - 1]);
    EXPECT_GE(sizes[k], minStep * (1 - 1.0E-11));
    EXPECT_NEAR(sizes[k], std::fmax(factor * sizes[k - 1], minStep), 1.0E-9 * sizes[k]);
  }
  EXPECT_NEAR(sizes.back(), minStep, 1.0E-14);
  EXPECT_EQ(Sim.StepSize, Real(minStep));
  EXPECT_EQ(Sim.NextStep, Real(minStep));
  EXPECT_NEAR(Sim.TNOW, 1 + minStep, 1.0E-11);
  // The line shows the time of the last stage, t0 + H/2.
  const std::string line = " SPECIFIED LOCAL ERROR EXCEEDED AT TIME:         1.000500\r\n";
  EXPECT_EQ(console_, line);
  EXPECT_EQ(Report().substr(Report().size() - line.size()), line);
}

struct ProposalCase {
  const char* name;
  double h, minStep, maxStep, next;
};

TEST_F(Integrator, ProposalWithoutErrorIsFiveStepsWithinTheBounds) {
  // y' = 0: every error measure is 0, so rmax = 0.
  const ProposalCase cases[] = {
      {"five times the step", 0.1, 0.01, 1, 0.5},
      {"capped by MaxStep", 0.1, 0.01, 0.3, 0.3},
      {"StepSize equal to MinStep is tested", 0.1, 0.1, 1, 0.5},
      {"MaxStep below MinStep: MinStep wins", 0.1, 0.08, 0.05, 0.08},
      {"StepSize below MinStep: NextStep kept", 0.1, 0.2, 1, 0.777},
  };
  Hooks.DerivHook = ConstantModel;
  gConstant = 0;
  for (const ProposalCase& c : cases) {
    SCOPED_TRACE(c.name);
    OneStep(3, 0, c.h, 1.0E-5, 1.0E-5, c.minStep, c.maxStep);
    EXPECT_NEAR(Sim.NextStep, c.next, 1.0E-11);
    EXPECT_EQ(Sim.SS(1), 3);
  }
}

// Whole runs through the executive loop against closed forms.
struct ClosedFormCase {
  const char* name;
  Proc model;
  int n;
  double y0[2];
  double k1[2];  // the derivative at the start
  double rate;   // the largest |y'|, for the six decimals of the times
  double (*exact)(double t, int i);
};

double DecayExact(double t, int) { return 1000 * std::exp(-t); }
double SineExact(double t, int) { return 1000 * std::sin(t); }
double OscillatorExact(double t, int i) { return i == 1 ? 1000 * std::cos(2 * t) : -2000 * std::sin(2 * t); }

TEST_F(Integrator, RunsAgreeWithClosedFormsWithinTheErrorLimits) {
  const ClosedFormCase cases[] = {
      {"y' = -y", DecayModel, 1, {1000, 0}, {-1000, 0}, 1000, DecayExact},
      {"y' = cos t", CosineModel, 1, {0, 0}, {1000, 0}, 1000, SineExact},
      {"harmonic oscillator", OscillatorModel, 2, {1000, 0}, {0, -4000}, 4000, OscillatorExact},
  };
  const double rel = 1.0E-7, abs = 1.0E-6, amplitude = 2000, endTime = 6, delta = 0.25;
  for (const ClosedFormCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Hooks.DerivHook = c.model;
    Sim.NumDD = static_cast<std::int16_t>(c.n);
    Sim.NumEquations = static_cast<std::int16_t>(c.n);
    for (int i = 1; i <= c.n; ++i) Sim.SS(i) = c.y0[i - 1];
    Sim.EndTime = endTime;
    Sim.RecordDelta = delta;
    Sim.MaxStep = 0.5;
    Sim.MinStep = 1.0E-4;
    Sim.RelError = rel;
    Sim.AbsError = abs;
    Sim.NumRecorded = static_cast<std::int16_t>(c.n + 1);
    for (int i = 1; i <= c.n; ++i) {
      Sim.RecordedVars(i + 1).VarKind = 1;
      Sim.RecordedVars(i + 1).VarIndex = static_cast<std::uint16_t>(i);
    }
    CONTROL();

    // The first step starts from the derivative at the start.
    ASSERT_EQ(gFirstK1.size(), std::size_t(c.n));
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(gFirstK1[i], c.k1[i]);

    // Each step may add at most the allowed local error, so the sum over all
    // attempts bounds the global error. The file rounds values and times to
    // six decimals: 5.0E-7, and 5.0E-7 times the rate of change.
    const double attempts = gCalls / 5.0;
    const double bound = attempts * (rel * amplitude + abs) + 5.0E-7 * (1 + c.rate);
    const auto rows = DataRows(ReadFile("T.DAT"));
    // A line at the start, one at the end of the first step and one at
    // (or within 1% of RecordDelta of) every recording point.
    EXPECT_EQ(rows.size(), std::size_t(endTime / delta) + 2);
    double worst = 0;
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), std::size_t(c.n + 1));
      for (int i = 1; i <= c.n; ++i) worst = std::fmax(worst, std::fabs(row[i] - c.exact(row[0], i)));
    }
    EXPECT_LE(worst, bound);
    EXPECT_EQ(Report().find("SPECIFIED LOCAL ERROR"), std::string::npos);
  }
}

// Runs with equations whose step controls cannot advance the clock, or whose
// equation count would pass the arrays, are refused before they start.
struct RefusalCase {
  const char* name;
  double minStep, maxStep, recordDelta;
  int numEquations;
  const char* notice;
  const char* message;
};

void CountingModel() { ++gCalls; }

TEST_F(Integrator, RunsWithUnusableStepControlsAreRefused) {
  const RefusalCase cases[] = {
      {"MinStep 0", 0, 0.1, 0.1, 1, " *** VELK PROCESSOR ERROR 0013 ***\r\n",
       "VELK PROCESSOR ERROR  1013 SUB:CONTROL, VAR:MinStep NOT POSITIVE."},
      {"MinStep negative", -0.01, 0.1, 0.1, 1, " *** VELK PROCESSOR ERROR 0013 ***\r\n",
       "VELK PROCESSOR ERROR  1013 SUB:CONTROL, VAR:MinStep NOT POSITIVE."},
      {"MaxStep 0", 0.01, 0, 0.1, 1, " *** VELK PROCESSOR ERROR 0014 ***\r\n",
       "VELK PROCESSOR ERROR  1014 SUB:CONTROL, VAR:MaxStep NOT POSITIVE."},
      {"MaxStep negative", 0.01, -0.5, 0.1, 1, " *** VELK PROCESSOR ERROR 0014 ***\r\n",
       "VELK PROCESSOR ERROR  1014 SUB:CONTROL, VAR:MaxStep NOT POSITIVE."},
      {"RecordDelta 0", 0.01, 0.1, 0, 1, " *** VELK PROCESSOR ERROR 0011 ***\r\n",
       "VELK PROCESSOR ERROR  1011 SUB:CONTROL, VAR:RecordDelta NOT POSITIVE."},
      {"101 equations", 0.01, 0.1, 0.1, 101, " *** VELK PROCESSOR ERROR 0012 ***\r\n",
       "VELK PROCESSOR ERROR  1012 SUB:CONTROL, VAR:NumEquations VALUE GT 100."},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Hooks.DerivHook = CountingModel;
    Sim.NumDD = 1;
    Sim.NumEquations = static_cast<std::int16_t>(c.numEquations);
    Sim.NumRecorded = 1;
    Sim.EndTime = 1;
    Sim.MinStep = c.minStep;
    Sim.MaxStep = c.maxStep;
    Sim.RecordDelta = c.recordDelta;
    const int status = EndStatusOf(CONTROL);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(console_, c.notice);
    EXPECT_NE(ReadFile("T.RPT").find(std::string(32, ' ') + c.message + "\r\n"), std::string::npos);
    // Refused at its start: no evaluation, no data header.
    EXPECT_EQ(gCalls, 0);
    EXPECT_EQ(ReadFile("T.DAT"), "");
  }
}

// A run whose error limits cannot be met at MinStep ends every step with a
// local-error line. The first 100 of a run are written to the console and
// the report, then one line says that further ones are counted only, and
// their number comes at the end of the run; the next run counts afresh.
TEST_F(Integrator, LocalErrorLinesOfARunStopAfter100AndAreCounted) {
  std::vector<std::string> want;
  for (int k = 0; k < 100; ++k) {
    char time[32];
    std::snprintf(time, sizeof time, "%16.6f", 0.01 * k + 0.005);  // each line at t0 + H/2
    want.push_back(std::string(" SPECIFIED LOCAL ERROR EXCEEDED AT TIME: ") + time);
  }
  want.push_back(" FURTHER LOCAL ERROR MESSAGES OF THIS RUN ARE COUNTED ONLY");
  // Steps of 0.01 up to the first beyond 1.5, which is the 150th: the
  // rounded sums of 0.01 pass 1.5 there.
  want.push_back(" 50 FURTHER LOCAL ERROR MESSAGES SUPPRESSED");
  std::string wanted;
  for (const std::string& line : want) wanted += line + "\n";
  // The lines about local errors, one a line.
  auto errorLines = [](const std::string& text) {
    std::string lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      if (text.find("LOCAL ERROR", at) < end) lines += text.substr(at, end - at) + "\n";
    return lines;
  };
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    INITRUN();
    console_.clear();
    const std::size_t reportBefore = Report().size();
    // y' = 1000 cos(1000 t): far too fast for steps of 0.01.
    Hooks.DerivHook = [] { DD(1) = 1000 * std::cos(1000 * double(TNOW)); };
    Sim.NumDD = 1;
    Sim.NumEquations = 1;
    Sim.EndTime = 1.5;
    Sim.MinStep = 0.01;
    Sim.MaxStep = 0.01;
    Sim.RelError = 1.0E-12;
    Sim.AbsError = 0;
    Sim.RecordDelta = 1.0E20;
    Sim.NextSaveTime = 1.0E20;
    Sim.RecordAtEvents = false;
    CONTROL();
    EXPECT_EQ(errorLines(console_), wanted);
    EXPECT_EQ(errorLines(Report().substr(reportBefore)), wanted);
  }
}

TEST_F(Integrator, RunWithoutEquationsIsNotCheckedForStepControls) {
  Sim.NumDD = 0;
  Sim.NumEquations = 0;
  Sim.MinStep = 0;
  Sim.MaxStep = 0;
  Sim.RecordDelta = 0;
  Sim.EndTime = 3;
  CONTROL();
  EXPECT_EQ(Sim.TNOW, 3);
  EXPECT_EQ(console_, "");
}

}  // namespace
}  // namespace velk
