#include "integration/integrator.hpp"

#include <cmath>
#include <string>

#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "integration/fehlberg_loops.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

long gLocalErrors = 0;  // local-error lines of this run, written or not

void Both(const std::string& line) {
  Console << line << kEol;
  ReportFile << line << kEol;
}

// A run whose error limits cannot be met at MinStep would write a line at
// every step; after the first ones they are counted only.
void LocalErrorLine() {
  ++gLocalErrors;
  if (gLocalErrors <= kLocalErrorLines)
    Both(" SPECIFIED LOCAL ERROR EXCEEDED AT TIME: " + Fix(Sim.TNOW, 16, 6));
  else if (gLocalErrors == kLocalErrorLines + 1)
    Both(" FURTHER LOCAL ERROR MESSAGES OF THIS RUN ARE COUNTED ONLY");
}

}  // namespace

void StartLocalErrorCount() { gLocalErrors = 0; }

void WriteLocalErrorCount() {
  if (gLocalErrors > kLocalErrorLines)
    Both(" " + Int(gLocalErrors - kLocalErrorLines) + " FURTHER LOCAL ERROR MESSAGES SUPPRESSED");
  gLocalErrors = 0;
}

// One call takes attempts of the six-stage Fehlberg pair from LastTime with
// step H = StepSize until one is accepted, H has come down below MinStep (no
// error test), or a rejection at MinStep ends the call with the local-error
// line. The fifth-order result is kept. Stage coefficients are written over
// their common denominators, and the order of operations is part of the
// result, so the formulas below are written out stage by stage.
void INTEGRATE() {
  SimCommon& s = Sim;
  const int n = s.NumDD;
  if (n > kMaxEquations) RangeError("SS", n, 1, kMaxEquations);
  // Unchecked views of the arrays: n has been checked against their size.
  Real* const ss = s.SS.data() - 1;
  const Real* const dd = s.DD.data() - 1;
  const Real* const y0 = s.PrevSS.data() - 1;
  const Real* const k1 = s.PrevDD.data() - 1;
  double K2[kMaxEquations + 1], K3[kMaxEquations + 1], K4[kMaxEquations + 1], K5[kMaxEquations + 1];
  const FehlbergArrays arrays{ss, dd, y0, k1, K2, K3, K4, K5, n};

  double sc = 1;
  if (s.RelError > 0) sc = 2 / s.RelError;
  const double a = sc * s.AbsError;
  const double t0 = s.LastTime;

  for (;;) {
    const double h = s.StepSize;
    double f;

    s.StepTaken = 0.25_r * h;
    FehlbergStage1(arrays, s.StepTaken);
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    f = (3 * h) / 32;
    FehlbergStage2(arrays, f);
    s.StepTaken = 0.375_r * h;
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    f = h / 2197;
    FehlbergStage3(arrays, f);
    s.StepTaken = (12 * h) / 13;
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    f = h / 4104;
    FehlbergStage4(arrays, f);
    s.StepTaken = h;
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    f = h / 20520;
    FehlbergStage5(arrays, f);
    s.StepTaken = 0.5_r * h;
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    // Fifth-order result and the largest error ratio; dd now holds K6.
    f = h / 7618050;
    double rmax = 0;
    const bool control = s.StepSize >= s.MinStep;
    if (control)
      rmax = FehlbergResultAndError(arrays, f, a);
    else
      FehlbergResult(arrays, f);

    auto finish = [&] {
      s.StepTaken = h;
      s.TNOW = t0 + s.StepTaken;
      Call(Hooks.DerivHook);
    };

    if (!control) {  // below the minimum step: no error test
      finish();
      return;
    }
    const double q = ((h * rmax) * sc) / 752400;
    if (q <= 1) {
      double step = 5;
      if (q > 1.889568E-4_r) step = 0.9_r / std::exp(0.2_r * std::log(q));
      s.NextStep = step * h;
      if (s.NextStep > s.MaxStep) s.NextStep = s.MaxStep;
      if (s.NextStep < s.MinStep) s.NextStep = s.MinStep;
      finish();
      return;
    }
    if (s.StepSize > s.MinStep) {
      double step = 0.1_r;
      if (q < 59049) step = 0.9_r / std::exp(0.2_r * std::log(q));
      s.NextStep = step * h;
      if (s.NextStep < s.MinStep) s.NextStep = s.MinStep;
      s.StepSize = s.NextStep;
      continue;
    }
    LocalErrorLine();
    finish();
    return;
  }
}

}  // namespace velk
