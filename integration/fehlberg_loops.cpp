#include "integration/fehlberg_loops.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/loop_build.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

// Each loop is written once, as an inlined body on unaliased pointers, and
// built twice below. The order of operations in every formula is part of
// the result.

[[gnu::always_inline]] inline void Stage1Body(Real* __restrict ss, const Real* __restrict y0,
                                              const Real* __restrict k1, double c, int n) {
  for (int i = 1; i <= n; ++i) ss[i] = y0[i] + k1[i] * c;
}

[[gnu::always_inline]] inline void Stage2Body(Real* __restrict ss, const Real* __restrict dd,
                                              const Real* __restrict y0, const Real* __restrict k1,
                                              double* __restrict k2, double f, int n) {
  for (int i = 1; i <= n; ++i) {
    k2[i] = dd[i];
    ss[i] = y0[i] + (k1[i] + k2[i] * 3) * f;
  }
}

[[gnu::always_inline]] inline void Stage3Body(Real* __restrict ss, const Real* __restrict dd,
                                              const Real* __restrict y0, const Real* __restrict k1,
                                              const double* __restrict k2, double* __restrict k3, double f, int n) {
  for (int i = 1; i <= n; ++i) {
    k3[i] = dd[i];
    ss[i] = y0[i] + ((k1[i] * 1932) + ((k3[i] * 7296) - (k2[i] * 7200))) * f;
  }
}

[[gnu::always_inline]] inline void Stage4Body(Real* __restrict ss, const Real* __restrict dd,
                                              const Real* __restrict y0, const Real* __restrict k1,
                                              const double* __restrict k2, const double* __restrict k3,
                                              double* __restrict k4, double f, int n) {
  for (int i = 1; i <= n; ++i) {
    k4[i] = dd[i];
    ss[i] = y0[i] + (((k1[i] * 8341) - (k4[i] * 845)) + ((k3[i] * 29440) - (k2[i] * 32832))) * f;
  }
}

[[gnu::always_inline]] inline void Stage5Body(Real* __restrict ss, const Real* __restrict dd,
                                              const Real* __restrict y0, const Real* __restrict k1,
                                              const double* __restrict k2, const double* __restrict k3,
                                              const double* __restrict k4, double* __restrict k5, double f,
                                              int n) {
  for (int i = 1; i <= n; ++i) {
    k5[i] = dd[i];
    ss[i] = y0[i] + (((k1[i] * (-6080)) + ((k4[i] * 9295) - (k5[i] * 5643))) + ((k2[i] * 41040) - (k3[i] * 28352))) * f;
  }
}

[[gnu::always_inline]] inline double ResultValue(const Real* __restrict k6, const Real* __restrict y0,
                                                 const Real* __restrict k1, const double* __restrict k3,
                                                 const double* __restrict k4, const double* __restrict k5,
                                                 double f, int i) {
  return y0[i] + (((k1[i] * 902880) + ((k4[i] * 3855735) - (k5[i] * 1371249))) + ((k3[i] * 3953664) + (k6[i] * 277020))) * f;
}

[[gnu::always_inline]] inline void ResultBody(Real* __restrict ss, const Real* __restrict k6,
                                              const Real* __restrict y0, const Real* __restrict k1,
                                              const double* __restrict k3, const double* __restrict k4,
                                              const double* __restrict k5, double f, int n) {
  for (int i = 1; i <= n; ++i) ss[i] = ResultValue(k6, y0, k1, k3, k4, k5, f, i);
}

// Four lanes of doubles; with the baseline instruction set the compiler
// works them as two halves.
using Lanes = double __attribute__((vector_size(4 * sizeof(double))));

[[gnu::always_inline]] inline double ResultAndErrorBody(Real* __restrict ss, const Real* __restrict k6,
                                                        const Real* __restrict y0, const Real* __restrict k1,
                                                        const double* __restrict k3, const double* __restrict k4,
                                                        const double* __restrict k5, double f, double absTerm,
                                                        int n) {
  // The ratios first, in one loop without branches: where the weight is
  // not above 0 it is replaced by an infinity, which makes the ratio 0 or a
  // NaN, and neither can be the largest (a NaN never compares greater).
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double ratio[kMaxEquations + 4];
  for (int i = 1; i <= n; ++i) {
    ss[i] = ResultValue(k6, y0, k1, k3, k4, k5, f, i);
    const double y = ss[i];
    double w = (std::fabs(y0[i]) + std::fabs(y)) + absTerm;
    w = w > 0 ? w : kInf;
    const double e = std::fabs(((k1[i] * (-2090)) + ((k4[i] * 21970) - (k5[i] * 15048))) +
                               ((k3[i] * 22528) - (k6[i] * 27360)));
    ratio[i - 1] = e / w;
  }
  // Then their largest, four lanes at a time; the tail is padded with 0.
  const int padded = (n + 3) & ~3;
  for (int i = n; i < padded; ++i) ratio[i] = 0;
  Lanes top = {0, 0, 0, 0};
  for (int i = 0; i < padded; i += 4) {
    Lanes r;
    std::memcpy(&r, ratio + i, sizeof r);
    top = r > top ? r : top;
  }
  double rmax = 0;
  for (int j = 0; j < 4; ++j) rmax = top[j] > rmax ? top[j] : rmax;
  return rmax;
}

// The two builds of a body, and the choice between them.
template <auto Body, class... A>
[[gnu::noinline]] auto Baseline(A... a) {
  return Body(a...);
}
#if VELK_WIDE_LOOPS
template <auto Body, class... A>
[[gnu::noinline, VELK_WIDE_TARGET]] auto Wide(A... a) {
  return Body(a...);
}
#endif
template <auto Body, class... A>
inline auto Run(A... a) {
#if VELK_WIDE_LOOPS
  if (ActiveLoopBuild() == LoopBuild::kWide) return Wide<Body>(a...);
#endif
  return Baseline<Body>(a...);
}

}  // namespace

void FehlbergStage1(const FehlbergArrays& a, double c) { Run<Stage1Body>(a.ss, a.y0, a.k1, c, a.n); }
void FehlbergStage2(const FehlbergArrays& a, double f) { Run<Stage2Body>(a.ss, a.dd, a.y0, a.k1, a.k2, f, a.n); }
void FehlbergStage3(const FehlbergArrays& a, double f) {
  Run<Stage3Body>(a.ss, a.dd, a.y0, a.k1, static_cast<const double*>(a.k2), a.k3, f, a.n);
}
void FehlbergStage4(const FehlbergArrays& a, double f) {
  Run<Stage4Body>(a.ss, a.dd, a.y0, a.k1, static_cast<const double*>(a.k2), static_cast<const double*>(a.k3), a.k4,
                  f, a.n);
}
void FehlbergStage5(const FehlbergArrays& a, double f) {
  Run<Stage5Body>(a.ss, a.dd, a.y0, a.k1, static_cast<const double*>(a.k2), static_cast<const double*>(a.k3),
                  static_cast<const double*>(a.k4), a.k5, f, a.n);
}
void FehlbergResult(const FehlbergArrays& a, double f) {
  Run<ResultBody>(a.ss, a.dd, a.y0, a.k1, static_cast<const double*>(a.k3), static_cast<const double*>(a.k4),
                  static_cast<const double*>(a.k5), f, a.n);
}
double FehlbergResultAndError(const FehlbergArrays& a, double f, double absTerm) {
  return Run<ResultAndErrorBody>(a.ss, a.dd, a.y0, a.k1, static_cast<const double*>(a.k3),
                                 static_cast<const double*>(a.k4), static_cast<const double*>(a.k5), f, absTerm,
                                 a.n);
}

}  // namespace velk
