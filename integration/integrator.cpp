#include "integration/integrator.hpp"

#include <cmath>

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

  double sc = 1;
  if (s.RelError > 0) sc = 2 / s.RelError;
  const double a = sc * s.AbsError;
  const double t0 = s.LastTime;

  for (;;) {
    const double h = s.StepSize;
    double f;

    s.StepTaken = 0.25_r * h;
    for (int i = 1; i <= n; ++i) ss[i] = y0[i] + k1[i] * s.StepTaken;
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    f = (3 * h) / 32;
    for (int i = 1; i <= n; ++i) {
      K2[i] = dd[i];
      ss[i] = y0[i] + (k1[i] + K2[i] * 3) * f;
    }
    s.StepTaken = 0.375_r * h;
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    f = h / 2197;
    for (int i = 1; i <= n; ++i) {
      K3[i] = dd[i];
      ss[i] = y0[i] + ((k1[i] * 1932) + ((K3[i] * 7296) - (K2[i] * 7200))) * f;
    }
    s.StepTaken = (12 * h) / 13;
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    f = h / 4104;
    for (int i = 1; i <= n; ++i) {
      K4[i] = dd[i];
      ss[i] = y0[i] + (((k1[i] * 8341) - (K4[i] * 845)) + ((K3[i] * 29440) - (K2[i] * 32832))) * f;
    }
    s.StepTaken = h;
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    f = h / 20520;
    for (int i = 1; i <= n; ++i) {
      K5[i] = dd[i];
      ss[i] = y0[i] + (((k1[i] * (-6080)) + ((K4[i] * 9295) - (K5[i] * 5643))) +
                       ((K2[i] * 41040) - (K3[i] * 28352))) *
                          f;
    }
    s.StepTaken = 0.5_r * h;
    s.TNOW = t0 + s.StepTaken;
    Call(Hooks.DerivHook);

    // Fifth-order result and the largest error ratio; dd now holds K6.
    f = h / 7618050;
    double rmax = 0;
    const bool control = s.StepSize >= s.MinStep;
    for (int i = 1; i <= n; ++i) {
      ss[i] = y0[i] + (((k1[i] * 902880) + ((K4[i] * 3855735) - (K5[i] * 1371249))) +
                       ((K3[i] * 3953664) + (dd[i] * 277020))) *
                          f;
      if (!control) continue;
      const double w = (std::fabs(y0[i]) + std::fabs(ss[i])) + a;
      if (w > 0) {
        const double e = std::fabs(((k1[i] * (-2090)) + ((K4[i] * 21970) - (K5[i] * 15048))) +
                                   ((K3[i] * 22528) - (dd[i] * 27360)));
        if (e / w > rmax) rmax = e / w;
      }
    }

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
