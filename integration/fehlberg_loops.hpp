// The arithmetic of one attempt of the Fehlberg pair: a loop over the
// equations for each stage, and the fifth-order result with the largest
// error ratio. The loops are plain array code that vectorises, built for
// both instruction sets of base/loop_build.hpp with the same results.
#pragma once

#include "base/real48.hpp"

namespace velk {

// One loop of an attempt over the equations 1 to n of arrays indexed from
// 1 (n at most the size of every array): SS (ss), DD (dd), PrevSS (y0) and
// PrevDD (k1) of SimCommon, and the stage derivatives k2 to k5 the
// integrator keeps; they do not overlap. f is the step over the stage's
// denominator (the stage's time offset for the first); absTerm is used by
// the error test alone. Returns the largest error ratio, or 0.
using FehlbergLoop = double (*)(Real* ss, const Real* dd, const Real* y0, const Real* k1, double* k2, double* k3,
                                double* k4, double* k5, double f, double absTerm, int n);

// The loops of an attempt, all of one build.
struct FehlbergLoops {
  // ss = y0 + k1 f.
  FehlbergLoop stage1;
  // Each of these first keeps dd as its stage's k (k2 to k5), then stores
  // ss at the next stage.
  FehlbergLoop stage2, stage3, stage4, stage5;
  // The fifth-order result into ss (dd holds k6).
  FehlbergLoop result;
  // The same, and the largest ratio of the error estimate to
  // |y0| + |ss| + absTerm over the equations where that sum is above 0 (0
  // when there is none).
  FehlbergLoop resultAndError;
};

// The loops of the build the processor takes (ActiveLoopBuild): chosen once
// for a call of the integrator, not at every stage.
const FehlbergLoops& ActiveFehlbergLoops();

}  // namespace velk
