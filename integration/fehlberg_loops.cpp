#include "integration/fehlberg_loops.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/loop_build.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

// Each loop is written once, as an inlined body, and built twice below.
// All bodies take the same unaliased arrays (restrict-qualified in the
// functions that are built, so that no loop needs a run-time overlap test)
// and return the largest error ratio or 0. The order of operations in every
// formula is part of the result.
#define VELK_FEHLBERG_PARAMS                                                                      \
  [[maybe_unused]] Real *__restrict ss, [[maybe_unused]] const Real *__restrict dd,              \
      [[maybe_unused]] const Real *__restrict y0, [[maybe_unused]] const Real *__restrict k1,    \
      [[maybe_unused]] double *__restrict k2, [[maybe_unused]] double *__restrict k3,            \
      [[maybe_unused]] double *__restrict k4, [[maybe_unused]] double *__restrict k5, double f, \
      [[maybe_unused]] double absTerm, [[maybe_unused]] int n
#define VELK_FEHLBERG_ARGS ss, dd, y0, k1, k2, k3, k4, k5, f, absTerm, n

[[gnu::always_inline]] inline double Stage1Body(VELK_FEHLBERG_PARAMS) {
  // f is the stage's time offset here.
  for (int i = 1; i <= n; ++i) ss[i] = y0[i] + k1[i] * f;
  return 0;
}

[[gnu::always_inline]] inline double Stage2Body(VELK_FEHLBERG_PARAMS) {
  for (int i = 1; i <= n; ++i) {
    k2[i] = dd[i];
    ss[i] = y0[i] + (k1[i] + k2[i] * 3) * f;
  }
  return 0;
}

[[gnu::always_inline]] inline double Stage3Body(VELK_FEHLBERG_PARAMS) {
  for (int i = 1; i <= n; ++i) {
    k3[i] = dd[i];
    ss[i] = y0[i] + ((k1[i] * 1932) + ((k3[i] * 7296) - (k2[i] * 7200))) * f;
  }
  return 0;
}

[[gnu::always_inline]] inline double Stage4Body(VELK_FEHLBERG_PARAMS) {
  for (int i = 1; i <= n; ++i) {
    k4[i] = dd[i];
    ss[i] = y0[i] + (((k1[i] * 8341) - (k4[i] * 845)) + ((k3[i] * 29440) - (k2[i] * 32832))) * f;
  }
  return 0;
}

[[gnu::always_inline]] inline double Stage5Body(VELK_FEHLBERG_PARAMS) {
  for (int i = 1; i <= n; ++i) {
    k5[i] = dd[i];
    ss[i] = y0[i] + (((k1[i] * (-6080)) + ((k4[i] * 9295) - (k5[i] * 5643))) + ((k2[i] * 41040) - (k3[i] * 28352))) * f;
  }
  return 0;
}

// The fifth-order result; dd holds k6.
[[gnu::always_inline]] inline double ResultValue(VELK_FEHLBERG_PARAMS, int i) {
  return y0[i] + (((k1[i] * 902880) + ((k4[i] * 3855735) - (k5[i] * 1371249))) + ((k3[i] * 3953664) + (dd[i] * 277020))) * f;
}

[[gnu::always_inline]] inline double ResultBody(VELK_FEHLBERG_PARAMS) {
  for (int i = 1; i <= n; ++i) ss[i] = ResultValue(VELK_FEHLBERG_ARGS, i);
  return 0;
}

// Two lanes of doubles, the width every x86-64 processor has.
using Lanes = double __attribute__((vector_size(2 * sizeof(double))));

[[gnu::always_inline]] inline double ResultAndErrorBody(VELK_FEHLBERG_PARAMS) {
  // The ratios first, in one loop without branches: where the weight is
  // not above 0 it is replaced by an infinity, which makes the ratio 0 or a
  // NaN, and neither can be the largest (a NaN never compares greater).
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double ratio[kMaxEquations + 4];
  for (int i = 1; i <= n; ++i) {
    ss[i] = ResultValue(VELK_FEHLBERG_ARGS, i);
    const double y = ss[i];
    double w = (std::fabs(y0[i]) + std::fabs(y)) + absTerm;
    w = w > 0 ? w : kInf;
    const double e = std::fabs(((k1[i] * (-2090)) + ((k4[i] * 21970) - (k5[i] * 15048))) +
                               ((k3[i] * 22528) - (dd[i] * 27360)));
    ratio[i - 1] = e / w;
  }
  // Then their largest, two pairs of lanes at a time; the tail is padded
  // with 0.
  const int padded = (n + 3) & ~3;
  for (int i = n; i < padded; ++i) ratio[i] = 0;
  Lanes top0 = {0, 0}, top1 = {0, 0};
  for (int i = 0; i < padded; i += 4) {
    Lanes r0, r1;
    std::memcpy(&r0, ratio + i, sizeof r0);
    std::memcpy(&r1, ratio + i + 2, sizeof r1);
    top0 = r0 > top0 ? r0 : top0;
    top1 = r1 > top1 ? r1 : top1;
  }
  double rmax = 0;
  for (int j = 0; j < 2; ++j) {
    rmax = top0[j] > rmax ? top0[j] : rmax;
    rmax = top1[j] > rmax ? top1[j] : rmax;
  }
  return rmax;
}

using Body = double (*)(VELK_FEHLBERG_PARAMS);

// The two builds of a body.
template <Body B>
[[gnu::noinline]] double Baseline(VELK_FEHLBERG_PARAMS) {
  return B(VELK_FEHLBERG_ARGS);
}
#if VELK_WIDE_LOOPS
template <Body B>
[[gnu::noinline, VELK_WIDE_TARGET]] double Wide(VELK_FEHLBERG_PARAMS) {
  return B(VELK_FEHLBERG_ARGS);
}
#endif

#undef VELK_FEHLBERG_PARAMS
#undef VELK_FEHLBERG_ARGS

constexpr FehlbergLoops kBaselineLoops{Baseline<Stage1Body>, Baseline<Stage2Body>, Baseline<Stage3Body>,
                                       Baseline<Stage4Body>, Baseline<Stage5Body>, Baseline<ResultBody>,
                                       Baseline<ResultAndErrorBody>};
#if VELK_WIDE_LOOPS
constexpr FehlbergLoops kWideLoops{Wide<Stage1Body>, Wide<Stage2Body>,  Wide<Stage3Body>,          Wide<Stage4Body>,
                                   Wide<Stage5Body>, Wide<ResultBody>, Wide<ResultAndErrorBody>};
#endif

}  // namespace

const FehlbergLoops& ActiveFehlbergLoops() {
#if VELK_WIDE_LOOPS
  if (ActiveLoopBuild() == LoopBuild::kWide) return kWideLoops;
#endif
  return kBaselineLoops;
}

}  // namespace velk
