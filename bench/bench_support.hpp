// Shared pieces of the benchmark suite: the scratch directory, the console
// sink, the table of comparisons and the work counter that turns a
// benchmark's time per iteration into a time per unit of work.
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
// a file in it.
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

// The registrations, one per group, called from main.
void RegisterIntegratorBenchmarks();
void RegisterEcoRunBenchmarks();
void RegisterRecordingBenchmarks();
void RegisterCalendarBenchmarks();
// The work-precision figure of the non-stiff test problems, and its line.
void RegisterDetestBenchmarks();
// Whole programs as processes of their own (program_bench.cpp).
void RegisterProgramBenchmarks();
std::string DetestWorkPrecisionLine();

// A program run with fork and exec in dir, standard input and error on
// /dev/null: its exit status, its peak resident set (wait4) and, when
// output is given, its standard output (memory_check.cpp).
struct ChildResult {
  bool ok = false;
  long peakKiB = 0;
  int status = 0;
  std::string why;
};
ChildResult RunChild(const std::vector<std::string>& args, const std::string& dir, std::string* output);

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

// Target 9, the processes waiting for a resource (process_bench.cpp): the
// figures of the probe's runs, and a verdict line for each count.
void PrintWaitingProcesses();
std::vector<std::string> WaitingProcessVerdicts();

// The memory figures: the peak resident set of the built program, the
// accounted size of a calendar entry and its resident size.
struct MemoryFigures {
  bool rssMeasured = false;
  double peakRssMiB = 0;
  int runs = 0;
  std::string rssNote;  // why the figure is missing, or the exit statuses
  bool entryMeasured = false;
  bool entryExact = false;
  std::vector<std::string> entryLines;  // one per attribute count tried
  std::string entryCounts;              // "0, 1, 2, 10, 100"
  // The resident bytes per pending entry with two attributes, on a calendar
  // of `entries` entries in a process of its own (with the memory budget
  // raised to hold them).
  struct Resident {
    long entries = 0;
    bool measured = false;
    double perEntry = 0;
    std::string note;  // why the figure is missing
  };
  std::vector<Resident> residents;
  // The calendar alone (target 4's workload) at a size measured in a
  // process of its own: the median time per release of each side.
  struct LargeCalendar {
    long entries = 0;
    bool measured = false;
    double velkNs = 0, referenceNs = 0;
    std::string note;  // why the figure is missing
  };
  LargeCalendar large;
};
MemoryFigures MeasureMemory();

}  // namespace velk_bench
