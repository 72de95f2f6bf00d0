// Shared pieces of the benchmark suite, which every group of benchmarks and
// the suite's main use (bench_support.cpp): the scratch directory, the
// console sink, the table of comparisons, the notes and the work counter
// that turns a benchmark's time per iteration into a time per unit of work.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace velk_bench {

// One comparison: the framework's side against a reference doing the same
// work. The ratio is the framework's time per unit over the reference's; a
// comparison is met when the ratio is at most the goal. Without a reference
// (peerName empty) the goal is a time: seconds per unit.
struct Comparison {
  std::string label;      // "target 1a", "target 4 (K=10)", ...
  std::string what;       // one line saying what is compared
  std::string velkName;   // benchmark names as registered
  std::string peerName;
  std::string unit;       // the unit of work: "step", "run", "line", "event"
  double goal = 1.0;
  // Shown with the raw figures only, as a breakdown of a target's cost; no
  // verdict line.
  bool breakdown = false;
  // A ratio with a floor of its own: the goal is `goal` times the bound
  // 1 + boundCount * t(boundName) / t(peer), measured in the same run.
  std::string boundName{};
  double boundCount = 0;
  // Printed under a missed verdict: what bounds the ratio, from the profile.
  std::string missNote{};
};

void AddComparison(Comparison c);
const std::vector<Comparison>& Comparisons();

// A scratch directory made at start and removed at the end, and the path of
// a file in it. MakeScratchDir says false, errno set, when it cannot make one.
bool MakeScratchDir();
void RemoveScratchDir();
const std::string& ScratchDir();
std::string ScratchFile(const std::string& name);

// The string the framework's console lines go to while the suite runs; the
// benchmarks clear it now and then.
std::string& ConsoleSink();

// The framework's state as at program start, the console still going to the
// sink.
void FreshProgram();

// Remarks for the raw figures (such as a reduced amount of work).
std::vector<std::string>& Notes();

// Reports the units of work done per iteration (the "work" counter).
void SetWork(benchmark::State& state, double unitsPerIteration);

// Runs made in the scratch directory, where the programs make their files;
// the working directory is put back when the object goes.
class InScratchDir {
 public:
  InScratchDir() : back_(std::filesystem::current_path()) { std::filesystem::current_path(ScratchDir()); }
  ~InScratchDir() {
    std::error_code ec;
    std::filesystem::current_path(back_, ec);
  }
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;

 private:
  std::filesystem::path back_;
};

}  // namespace velk_bench
