#include "integration/integrator.hpp"

#include <cmath>

#include "integration/fehlberg_loops.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"

namespace velk {

// One call takes attempts of the six-stage Fehlberg pair from LastTime with
// step H = StepSize until one is accepted, H has come down below MinStep (no
// error test), or a rejection at MinStep ends the call all the same. The
// fifth-order result is kept. Stage coefficients are written over their
// common denominators, and the order of operations is part of the result,
// so the formulas below are written out stage by stage.
StepOutcome INTEGRATE(StepObserver* observer) {
  SimCommon& s = Sim;
  const int n = s.NumDD;
  if (n > kMaxEquations) RangeError("SS", n, 1, kMaxEquations);
  // Unchecked views of the arrays: n has been checked against their size.
  Real* const ss = s.SS.data() - 1;
  const Real* const dd = s.DD.data() - 1;
  const Real* const y0 = s.PrevSS.data() - 1;
  const Real* const k1 = s.PrevDD.data() - 1;
  double K2[kMaxEquations + 1], K3[kMaxEquations + 1], K4[kMaxEquations + 1], K5[kMaxEquations + 1];
  const FehlbergLoops& loops = ActiveFehlbergLoops();
  const auto loop = [&](FehlbergLoop l, double f, double absTerm = 0) {
    return l(ss, dd, y0, k1, K2, K3, K4, K5, f, absTerm, n);
  };

  double sc = 1;
  if (s.RelError > 0) sc = 2 / s.RelError;
  const double a = sc * s.AbsError;
  const double t0 = s.LastTime;

  for (;;) {
    const double h = s.StepSize;
    double f;

    s.StepTaken = 0.25_r * h;
    loop(loops.stage1, s.StepTaken);
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    f = (3 * h) / 32;
    loop(loops.stage2, f);
    s.StepTaken = 0.375_r * h;
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    f = h / 2197;
    loop(loops.stage3, f);
    s.StepTaken = (12 * h) / 13;
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    f = h / 4104;
    loop(loops.stage4, f);
    s.StepTaken = h;
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    f = h / 20520;
    loop(loops.stage5, f);
    s.StepTaken = 0.5_r * h;
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    // Fifth-order result and the largest error ratio; dd now holds K6.
    f = h / 7618050;
    double rmax = 0;
    const bool control = s.StepSize >= s.MinStep;
    if (control)
      rmax = loop(loops.resultAndError, f, a);
    else
      loop(loops.result, f);

    // The observer learns the outcome, then the equations are evaluated at
    // the end of the step.
    auto finish = [&](StepOutcome outcome) {
      if (observer != nullptr) observer->Decided(outcome);
      s.StepTaken = h;
      s.TNOW = t0 + s.StepTaken;
      Call(Hooks.DerivHook);
      return outcome;
    };

    if (!control) return finish(StepOutcome::Untested);  // below the minimum step: no error test
    const double q = ((h * rmax) * sc) / 752400;
    if (q <= 1) {
      double step = 5;
      if (q > 1.889568E-4_r) step = 0.9_r / std::exp(0.2_r * std::log(q));
      s.NextStep = step * h;
      if (s.NextStep > s.MaxStep) s.NextStep = s.MaxStep;
      if (s.NextStep < s.MinStep) s.NextStep = s.MinStep;
      return finish(StepOutcome::Accepted);
    }
    if (s.StepSize > s.MinStep) {
      double step = 0.1_r;
      if (q < 59049) step = 0.9_r / std::exp(0.2_r * std::log(q));
      s.NextStep = step * h;
      if (s.NextStep < s.MinStep) s.NextStep = s.MinStep;
      s.StepSize = s.NextStep;
      continue;
    }
    return finish(StepOutcome::ErrorExceeded);
  }
}

}  // namespace velk
