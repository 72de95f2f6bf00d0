// The framework's work at equal achieved error against Odeint's controlled
// dopri5, on five of the non-stiff test problems (A1, B2, C2, D5, E2): a
// figure printed beside the targets, with no goal. Each side runs at the
// tolerances 1e-3 to 1e-9 (half decades); the ratio of the evaluations at
// equal error is taken per problem (detest_runs.hpp) and its geometric
// mean over the five is the figure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "detest_bench.hpp"
#include "detest_runs.hpp"

namespace velk_bench {

namespace {

using namespace detest;

struct Figure {
  bool measured = false;
  double mean = 0, low = 0, high = 0;
  std::string problems;
};

Figure gFigure;

void BM_DetestWorkPrecision(benchmark::State& state) {
  for (auto _ : state) {
    Figure f;
    double sum = 0;
    int count = 0;
    for (const char* name : {"A1", "B2", "C2", "D5", "E2"}) {
      const Problem& p = Find(name);
      const auto velk = Runs(Method::Velk, p, Tolerances(), ScratchFile("detest"));
      const auto dopri5 = Runs(Method::Dopri5, p, Tolerances(), ScratchFile("detest"));
      const double r = RatioAtEqualError(velk, dopri5);
      if (r <= 0) continue;
      f.low = count == 0 ? r : std::fmin(f.low, r);
      f.high = count == 0 ? r : std::fmax(f.high, r);
      sum += std::log(r);
      ++count;
      f.problems += f.problems.empty() ? name : std::string(", ") + name;
    }
    f.measured = count > 0;
    f.mean = f.measured ? std::exp(sum / count) : 0;
    gFigure = f;
  }
  // The runs leave the framework as a run of their own leaves it.
  FreshProgram();
}

}  // namespace

void RegisterDetestBenchmarks() {
  benchmark::RegisterBenchmark("detest_work_precision", BM_DetestWorkPrecision)
      ->Iterations(1)
      ->Repetitions(1)
      ->Unit(benchmark::kMillisecond);
}

std::string DetestWorkPrecisionLine() {
  char line[256];
  if (!gFigure.measured)
    return "work-precision: not measured (a figure, no goal)";
  std::snprintf(line, sizeof line,
                "work-precision: %.2fx the evaluations of Odeint's dopri5 at equal error (geometric mean over %s; "
                "%.2f to %.2f) (a figure, no goal)",
                gFigure.mean, gFigure.problems.c_str(), gFigure.low, gFigure.high);
  return line;
}

}  // namespace velk_bench
