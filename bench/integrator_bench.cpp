// One integration step of a 100-equation linear model: INTEGRATE through
// SimCommon and DerivHook, against the same Fehlberg step written bare on
// double arrays, and against a controlled Cash-Karp step of Odeint.
//
// The model is a chain of first-order lags driven by a constant input:
//   DD(1) = (u - SS(1)) / tau,  DD(i) = (SS(i-1) - SS(i)) / tau.
// The step and the error limits are chosen so that the first attempt is
// accepted (checked before timing), so each call is five evaluations of the
// stages plus the final one, the error test and the step proposal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "base/loop_build.hpp"
#include "bench_support.hpp"
#include "integrator_bench.hpp"
#include "odeint_chain.hpp"
#include "calendar/event_calendar.hpp"
#include "integration/integrator.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"

namespace velk_bench {

namespace {

using namespace velk;

constexpr int kChainLength = 100;
constexpr double kInput = 1.0;
constexpr double kTau = 0.5;
constexpr double kStep = 0.02;
constexpr double kMinStep = 1.0E-4;
constexpr double kMaxStep = 0.1;
constexpr double kAbsError = 1.0E-6;
constexpr double kRelError = 1.0E-6;

// The chain length as the models read it: a value the compiler cannot know,
// so that none of the three sides is compiled for a fixed size.
volatile int gChainLength = kChainLength;


double InitialState(int i) { return 0.25 + 0.5 * std::sin(0.37 * i); }

// The model as a VELK model writes it: SS and DD of SimCommon, through views
// checked once for 1..n, built for both instruction sets as VELK_EQUATIONS
// builds a model's equations.
VELK_EQUATIONS(ChainEquations) {
  const int n = gChainLength;
  const auto ss = SS.View(1, n);
  const auto dd = DD.View(1, n);
  dd[1] = (kInput - ss[1]) / kTau;
  for (int i = 2; i <= n; ++i) dd[i] = (ss[i - 1] - ss[i]) / kTau;
}

// ---------------------------------------------------------------------------
// The bare step: the same stages, coefficients, order of operations, error
// test and step proposal, on plain doubles, with the model behind a function
// pointer as a plain C integrator takes it. It is written as such an
// integrator would be for speed: loops without branches over unaliased
// arrays, the error ratios in a loop of their own and their largest taken
// four at a time; and it is built like INTEGRATE's loops, for both
// instruction sets of base/loop_build.hpp, chosen the same way.

using BareDeriv = void (*)(double t, const double* y, double* dydt, int n);

void BareChain(double, const double* y, double* dydt, int n) {
  dydt[0] = (kInput - y[0]) / kTau;
  for (int i = 1; i < n; ++i) dydt[i] = (y[i - 1] - y[i]) / kTau;
}

// The store policies of the bare step: every stored state and derivative
// rounded to the nearest 6-byte real as SimCommon stores them (the
// reference of target 1a), or plain doubles (a breakdown figure: what the
// rounding costs).
struct PlainStore {
  static constexpr double Put(double x) { return x; }
};
struct Real48Store {
  static constexpr double Put(double x) { return Round48Lanes(x); }
};

// The rounded model as a competent C integrator's user would write it for
// speed: unaliased arrays, and built for both instruction sets and chosen
// at run time exactly as VELK_EQUATIONS builds a model's equations (no fused
// multiply-adds in either build).
[[gnu::always_inline]] inline void BareChainRoundedBody(const double* __restrict y, double* __restrict dydt,
                                                        int n) {
  dydt[0] = Round48Lanes((kInput - y[0]) / kTau);
  for (int i = 1; i < n; ++i) dydt[i] = Round48Lanes((y[i - 1] - y[i]) / kTau);
}

[[gnu::noinline, gnu::optimize("fp-contract=off")]] void BareChainRoundedBaseline(const double* __restrict y,
                                                                                  double* __restrict dydt, int n) {
  BareChainRoundedBody(y, dydt, n);
}
#if VELK_WIDE_LOOPS
[[gnu::noinline, VELK_WIDE_TARGET, gnu::optimize("fp-contract=off")]] void BareChainRoundedWide(
    const double* __restrict y, double* __restrict dydt, int n) {
  BareChainRoundedBody(y, dydt, n);
}
#endif

void BareChainRounded(double, const double* y, double* dydt, int n) {
#if VELK_WIDE_LOOPS
  if (ActiveLoopBuild() == LoopBuild::kWide) return BareChainRoundedWide(y, dydt, n);
#endif
  BareChainRoundedBaseline(y, dydt, n);
}

struct BareState {
  int n = 0;
  double t0 = 0, stepSize = 0, nextStep = 0, minStep = 0, maxStep = 0, absError = 0, relError = 0, tnow = 0;
  double y0[kChainLength]{}, k1[kChainLength]{}, ss[kChainLength]{}, dd[kChainLength]{};
};

using Lanes = double __attribute__((vector_size(2 * sizeof(double))));

template <class Store>
[[gnu::always_inline]] inline void BareRkfStepBody(BareState& s, BareDeriv deriv) {
  const int n = s.n;
  const double* const y0 = s.y0;
  const double* const k1 = s.k1;
  double* const ss = s.ss;
  const double* const dd = s.dd;
  double K2[kChainLength], K3[kChainLength], K4[kChainLength], K5[kChainLength], ratio[kChainLength + 4];
  double sc = 1;
  if (s.relError > 0) sc = 2 / s.relError;
  const double a = sc * s.absError;
  const double t0 = s.t0;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (;;) {
    const double h = s.stepSize;
    double f;
    double c = 0.25 * h;
    for (int i = 0; i < n; ++i) ss[i] = Store::Put(y0[i] + k1[i] * c);
    deriv(t0 + c, s.ss, s.dd, n);

    f = (3 * h) / 32;
    for (int i = 0; i < n; ++i) {
      K2[i] = dd[i];
      ss[i] = Store::Put(y0[i] + (k1[i] + K2[i] * 3) * f);
    }
    deriv(t0 + 0.375 * h, s.ss, s.dd, n);

    f = h / 2197;
    for (int i = 0; i < n; ++i) {
      K3[i] = dd[i];
      ss[i] = Store::Put(y0[i] + ((k1[i] * 1932) + ((K3[i] * 7296) - (K2[i] * 7200))) * f);
    }
    deriv(t0 + (12 * h) / 13, s.ss, s.dd, n);

    f = h / 4104;
    for (int i = 0; i < n; ++i) {
      K4[i] = dd[i];
      ss[i] = Store::Put(y0[i] + (((k1[i] * 8341) - (K4[i] * 845)) + ((K3[i] * 29440) - (K2[i] * 32832))) * f);
    }
    deriv(t0 + h, s.ss, s.dd, n);

    f = h / 20520;
    for (int i = 0; i < n; ++i) {
      K5[i] = dd[i];
      ss[i] = Store::Put(y0[i] + (((k1[i] * (-6080)) + ((K4[i] * 9295) - (K5[i] * 5643))) +
                                  ((K2[i] * 41040) - (K3[i] * 28352))) *
                                     f);
    }
    deriv(t0 + 0.5 * h, s.ss, s.dd, n);

    f = h / 7618050;
    double rmax = 0;
    const bool control = s.stepSize >= s.minStep;
    if (control) {
      for (int i = 0; i < n; ++i) {
        const double y = Store::Put(y0[i] + (((k1[i] * 902880) + ((K4[i] * 3855735) - (K5[i] * 1371249))) +
                                             ((K3[i] * 3953664) + (dd[i] * 277020))) *
                                                f);
        ss[i] = y;
        double w = (std::fabs(y0[i]) + std::fabs(y)) + a;
        w = w > 0 ? w : kInf;
        ratio[i] = std::fabs(((k1[i] * (-2090)) + ((K4[i] * 21970) - (K5[i] * 15048))) +
                             ((K3[i] * 22528) - (dd[i] * 27360))) /
                   w;
      }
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
      for (int j = 0; j < 2; ++j) {
        rmax = top0[j] > rmax ? top0[j] : rmax;
        rmax = top1[j] > rmax ? top1[j] : rmax;
      }
    } else {
      for (int i = 0; i < n; ++i)
        ss[i] = Store::Put(y0[i] + (((k1[i] * 902880) + ((K4[i] * 3855735) - (K5[i] * 1371249))) +
                                    ((K3[i] * 3953664) + (dd[i] * 277020))) *
                                       f);
    }
    const auto finish = [&] {
      s.tnow = t0 + h;
      deriv(s.tnow, s.ss, s.dd, n);
    };
    if (!control) {
      finish();
      return;
    }
    const double q = ((h * rmax) * sc) / 752400;
    if (q <= 1) {
      double step = 5;
      if (q > 1.889568E-4) step = 0.9 / std::exp(0.2 * std::log(q));
      s.nextStep = step * h;
      if (s.nextStep > s.maxStep) s.nextStep = s.maxStep;
      if (s.nextStep < s.minStep) s.nextStep = s.minStep;
      finish();
      return;
    }
    if (s.stepSize > s.minStep) {
      double step = 0.1;
      if (q < 59049) step = 0.9 / std::exp(0.2 * std::log(q));
      s.nextStep = step * h;
      if (s.nextStep < s.minStep) s.nextStep = s.minStep;
      s.stepSize = s.nextStep;
      continue;
    }
    finish();  // at the minimum step and still too large an error
    return;
  }
}

template <class Store>
[[gnu::noinline]] void BareRkfStepBaseline(BareState& s, BareDeriv deriv) {
  BareRkfStepBody<Store>(s, deriv);
}
#if VELK_WIDE_LOOPS
template <class Store>
[[gnu::noinline, VELK_WIDE_TARGET]] void BareRkfStepWide(BareState& s, BareDeriv deriv) {
  BareRkfStepBody<Store>(s, deriv);
}
#endif

template <class Store>
void BareRkfStep(BareState& s, BareDeriv deriv) {
#if VELK_WIDE_LOOPS
  if (ActiveLoopBuild() == LoopBuild::kWide) return BareRkfStepWide<Store>(s, deriv);
#endif
  BareRkfStepBaseline<Store>(s, deriv);
}

// ---------------------------------------------------------------------------

void SetUpSimCommonStep() {
  const int n = gChainLength;
  FreshProgram();
  Hooks.DerivHook = ChainEquations;
  SimCommon& s = Sim;
  s.NumDD = static_cast<std::int16_t>(n);
  s.NumSS = 0;
  s.NumEquations = s.NumDD;
  for (int i = 1; i <= n; ++i) s.SS(i) = InitialState(i);
  s.TNOW = 0;
  ChainEquations();
  for (int i = 1; i <= n; ++i) {
    s.PrevSS(i) = s.SS(i);
    s.PrevDD(i) = s.DD(i);
  }
  s.LastTime = 0;
  s.StepSize = kStep;
  s.NextStep = kStep;
  s.MinStep = kMinStep;
  s.MaxStep = kMaxStep;
  s.AbsError = kAbsError;
  s.RelError = kRelError;
}

void BM_VelkIntegrateStep(benchmark::State& state) {
  SetUpSimCommonStep();
  INTEGRATE();
  // The step must pass on its first attempt: a rejection lowers StepSize.
  if (Sim.StepSize != Real(kStep)) {
    state.SkipWithError("the benchmark step is rejected; lower kStep");
    return;
  }
  for (auto _ : state) {
    INTEGRATE();
    benchmark::DoNotOptimize(Sim.SS.data());
    benchmark::ClobberMemory();
  }
  SetWork(state, 1);
}

template <class Store>
void BM_BareRkfStep(benchmark::State& state) {
  const BareDeriv model = std::is_same_v<Store, PlainStore> ? BareChain : BareChainRounded;
  BareState s;
  s.n = gChainLength;
  for (int i = 0; i < s.n; ++i) s.y0[i] = Store::Put(InitialState(i + 1));
  model(0, s.y0, s.k1, s.n);
  s.t0 = 0;
  s.stepSize = kStep;
  s.nextStep = kStep;
  s.minStep = kMinStep;
  s.maxStep = kMaxStep;
  s.absError = kAbsError;
  s.relError = kRelError;
  BareRkfStep<Store>(s, model);
  if (s.stepSize != kStep) {
    state.SkipWithError("the benchmark step is rejected; lower kStep");
    return;
  }
  BareDeriv deriv = model;
  benchmark::DoNotOptimize(deriv);
  for (auto _ : state) {
    BareRkfStep<Store>(s, deriv);
    benchmark::DoNotOptimize(s.ss);
    benchmark::ClobberMemory();
  }
  SetWork(state, 1);
}

// Odeint's controlled stepper on Cash-Karp 5(4): one try_step is the
// derivative at the start, the five further stages, the error norm against
// the absolute and relative limits, and the step proposal. Every call tries
// the same step. Odeint is built for the instruction set the framework's
// loops run (see odeint_chain.hpp); its state is a std::vector, the state
// type of its tutorials, of the run-time chain length like the other sides.
void BM_OdeintCashKarpTryStep(benchmark::State& state) {
  const OdeintChainSetUp setUp{gChainLength, kInput, kTau, kAbsError, kRelError, InitialState};
  std::unique_ptr<OdeintChain> chain(ActiveLoopBuild() == LoopBuild::kWide ? MakeOdeintChainWide(setUp)
                                                                           : MakeOdeintChainBaseline(setUp));
  if (!chain) {
    state.SkipWithError("the wide build of Odeint is missing");
    return;
  }
  {
    std::unique_ptr<OdeintChain> probe(ActiveLoopBuild() == LoopBuild::kWide ? MakeOdeintChainWide(setUp)
                                                                             : MakeOdeintChainBaseline(setUp));
    if (!probe->TryStep(kStep)) {
      state.SkipWithError("Odeint rejects the benchmark step; lower kStep");
      return;
    }
  }
  // The state moves on with every accepted try; the chain settles towards
  // the input, so the values stay ordinary numbers however long it runs.
  for (auto _ : state) {
    benchmark::DoNotOptimize(chain->TryStep(kStep));
    benchmark::DoNotOptimize(chain->State());
    benchmark::ClobberMemory();
  }
  SetWork(state, 1);
}

}  // namespace

void RegisterIntegratorBenchmarks() {
  benchmark::RegisterBenchmark("1_step/velk_INTEGRATE", BM_VelkIntegrateStep)
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(0.2);
  benchmark::RegisterBenchmark("1_step/bare_rkf45_real48_stores", BM_BareRkfStep<Real48Store>)
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(0.2);
  benchmark::RegisterBenchmark("1_step/bare_rkf45", BM_BareRkfStep<PlainStore>)
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(0.2);
  benchmark::RegisterBenchmark("1_step/odeint_cash_karp54_try_step", BM_OdeintCashKarpTryStep)
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(0.2);
  AddComparison({"target 1a",
                 "INTEGRATE step (100 equations) vs bare RKF45 step rounding its stores to 6-byte reals",
                 "1_step/velk_INTEGRATE", "1_step/bare_rkf45_real48_stores", "step", 1.05});
  Comparison plain{"breakdown 1a", "bare RKF45 step rounding its stores vs the same step on plain doubles",
                   "1_step/bare_rkf45_real48_stores", "1_step/bare_rkf45", "step", 0};
  plain.breakdown = true;
  AddComparison(plain);
  AddComparison({"target 1b", "INTEGRATE step (100 equations) vs Odeint controlled cash_karp54 try_step",
                 "1_step/velk_INTEGRATE", "1_step/odeint_cash_karp54_try_step", "step", 1.8});
  Notes().push_back(std::string("integrator loops, the bare step and its model, and Odeint built for ") +
                    (ActiveLoopBuild() == LoopBuild::kWide ? "x86-64-v3 (AVX2)" : "baseline x86-64"));
}

}  // namespace velk_bench
