// The arithmetic of one attempt of the Fehlberg pair: a loop over the
// equations for each stage, and the fifth-order result with the largest
// error ratio. The loops are plain array code that vectorises, built for
// both instruction sets of base/loop_build.hpp with the same results.
#pragma once

#include "base/real48.hpp"

namespace velk {

// The arrays of one attempt, indexed from 1 to n (n at most the size of
// every array): SS, DD, PrevSS (y0) and PrevDD (k1) of SimCommon, and the
// stage derivatives k2 to k5 the integrator keeps. They do not overlap.
struct FehlbergArrays {
  Real* ss;
  const Real* dd;
  const Real* y0;
  const Real* k1;
  double* k2;
  double* k3;
  double* k4;
  double* k5;
  int n;
};

// ss = y0 + k1 c.
void FehlbergStage1(const FehlbergArrays& a, double c);
// Each of these first keeps dd as its stage's k (k2 to k5), then stores ss
// at the next stage, with f the step over the stage's denominator.
void FehlbergStage2(const FehlbergArrays& a, double f);
void FehlbergStage3(const FehlbergArrays& a, double f);
void FehlbergStage4(const FehlbergArrays& a, double f);
void FehlbergStage5(const FehlbergArrays& a, double f);
// The fifth-order result into ss (dd holds k6).
void FehlbergResult(const FehlbergArrays& a, double f);
// The same, and the largest ratio of the error estimate to
// |y0| + |ss| + absTerm over the equations where that sum is above 0
// (0 when there is none).
double FehlbergResultAndError(const FehlbergArrays& a, double f, double absTerm);

}  // namespace velk
