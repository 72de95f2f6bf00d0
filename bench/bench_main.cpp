// The benchmark suite's entry: registers the comparisons, runs them with
// repetitions in random interleaving (the defaults below; flags given on the
// command line win), and then prints the report of the runs
// (bench_report.cpp).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "base/text_file.hpp"
#include "bench_report.hpp"
#include "bench_support.hpp"
#include "calendar_bench.hpp"
#include "detest_bench.hpp"
#include "eco_run_bench.hpp"
#include "integrator_bench.hpp"
#include "program_bench.hpp"
#include "recording_bench.hpp"

namespace {

// Hands the suite's defaults and then the command line's flags to the
// benchmark library, so that the same flags given on the command line
// override the defaults; false when a flag is not the library's.
bool ParseFlags(int argc, char** argv) {
  std::vector<std::string> words = {argv[0], "--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                                    "--benchmark_display_aggregates_only=true"};
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  return !benchmark::ReportUnrecognizedArguments(n, args.data());
}

void RegisterGroups() {
  using namespace velk_bench;
  RegisterIntegratorBenchmarks();
  RegisterEcoRunBenchmarks();
  RegisterRecordingBenchmarks();
  RegisterCalendarBenchmarks();
  RegisterDetestBenchmarks();
  RegisterProgramBenchmarks();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velk_bench;
  if (!ParseFlags(argc, argv)) return 1;
  if (!MakeScratchDir()) {
    std::perror("mkdtemp");
    return 1;
  }
  FreshProgram();
  RegisterGroups();

  CollectingReporter times;
  benchmark::RunSpecifiedBenchmarks(&times);
  const MemoryFigures memory = MeasureMemory();
  const PlotFigures plot = MeasurePlot();
  velk::Console.CaptureInto(nullptr);
  std::cout.flush();
  PrintReport(times, memory, plot);

  benchmark::Shutdown();
  RemoveScratchDir();
  return 0;
}
