// The benchmark suite's entry: registers the comparisons, runs them with
// repetitions in random interleaving (the defaults below; flags given on the
// command line win), and then prints the time per unit of work of both
// sides of every comparison, the memory figures, the figures of eco-plot on
// a long data file and, last, one line per target saying whether it is met.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "base/text_file.hpp"
#include "bench_support.hpp"
#include "calendar_workload.hpp"
#include "plot_check.hpp"
#include "program/reset.hpp"

namespace velk_bench {

namespace {

std::vector<Comparison>& ComparisonTable() {
  static std::vector<Comparison> table;
  return table;
}

std::string gScratchDir;

}  // namespace

void AddComparison(Comparison c) { ComparisonTable().push_back(std::move(c)); }
const std::vector<Comparison>& Comparisons() { return ComparisonTable(); }

const std::string& ScratchDir() { return gScratchDir; }
std::string ScratchFile(const std::string& name) { return gScratchDir + "/" + name; }

std::string& ConsoleSink() {
  static std::string sink;
  return sink;
}

void FreshProgram() {
  velk::ResetAll();
  velk::Console.CaptureInto(&ConsoleSink());
}

std::vector<std::string>& Notes() {
  static std::vector<std::string> notes;
  return notes;
}

void SetWork(benchmark::State& state, double unitsPerIteration) {
  state.counters["work"] =
      benchmark::Counter(unitsPerIteration * double(state.iterations()), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(static_cast<std::int64_t>(unitsPerIteration * double(state.iterations())));
}

namespace {

// The console reporter, keeping the real time per unit of work of every
// repetition and of the median aggregate.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      const std::string& name = run.run_name.function_name;
      if (run.error_occurred) {
        errors_[name] = run.error_message;
        continue;
      }
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      double work = 1;
      if (auto it = run.counters.find("work"); it != run.counters.end() && it->second.value > 0)
        work = it->second.value;
      const double perUnit = seconds / work;
      if (run.run_type == Run::RT_Iteration)
        samples_[name].push_back(perUnit);
      else if (run.aggregate_name == "median")
        medians_[name] = perUnit;
    }
  }

  // The median over the repetitions, in seconds per unit; < 0 when the
  // benchmark did not run.
  double PerUnit(const std::string& name, int* repetitions) const {
    if (auto it = samples_.find(name); it != samples_.end() && !it->second.empty()) {
      std::vector<double> v = it->second;
      std::sort(v.begin(), v.end());
      *repetitions = static_cast<int>(v.size());
      const std::size_t m = v.size() / 2;
      return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
    }
    if (auto it = medians_.find(name); it != medians_.end()) {
      *repetitions = 0;
      return it->second;
    }
    return -1;
  }

  std::string Error(const std::string& name) const {
    auto it = errors_.find(name);
    return it == errors_.end() ? std::string() : it->second;
  }

 private:
  std::map<std::string, std::vector<double>> samples_;
  std::map<std::string, double> medians_;
  std::map<std::string, std::string> errors_;
};

std::string TimeText(double seconds) {
  char buf[32];
  if (seconds < 1e-6)
    std::snprintf(buf, sizeof buf, "%.1f ns", seconds * 1e9);
  else if (seconds < 1e-3)
    std::snprintf(buf, sizeof buf, "%.3f us", seconds * 1e6);
  else if (seconds < 1)
    std::snprintf(buf, sizeof buf, "%.3f ms", seconds * 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.3f s", seconds);
  return buf;
}

void MakeScratchDir() {
  std::string base = std::filesystem::temp_directory_path().string();
  // The framework's file names hold at most 79 characters.
  if (base.size() > 40) base = "/tmp";
  std::string templ = base + "/velk-bench-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  gScratchDir = templ;
}

constexpr const char* kMemoryGoalMiB = "10";
constexpr double kMemoryGoal = 10.0;
// Resident bytes per pending calendar entry with two attributes.
constexpr double kEntryResidentGoal = 64.0;
// eco-plot on an 85 MB data file: the wall time of a drawing, and the peak
// resident set of eco-plot and of its gnuplot, each.
constexpr double kPlotSecondsGoal = 5.0;
constexpr double kPlotMemoryGoalMiB = 64.0;

}  // namespace

}  // namespace velk_bench

int main(int argc, char** argv) {
  using namespace velk_bench;
  // The defaults come first, so that the same flags given on the command
  // line override them.
  std::vector<std::string> words = {argv[0], "--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                                    "--benchmark_display_aggregates_only=true"};
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;

  MakeScratchDir();
  FreshProgram();

  RegisterIntegratorBenchmarks();
  RegisterEcoRunBenchmarks();
  RegisterRecordingBenchmarks();
  RegisterCalendarBenchmarks();
  RegisterDetestBenchmarks();
  RegisterProgramBenchmarks();

  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const MemoryFigures memory = MeasureMemory();
  const PlotFigures plot = MeasurePlot();
  velk::Console.CaptureInto(nullptr);
  std::cout.flush();

  std::vector<std::string> verdicts;

  std::printf("\nTime per unit of work (median over the repetitions, real time)\n");
  for (const Comparison& c : Comparisons()) {
    int velkReps = 0, peerReps = 0;
    const double velkTime = reporter.PerUnit(c.velkName, &velkReps);
    const double peerTime = reporter.PerUnit(c.peerName, &peerReps);
    char line[256];
    if (c.peerName.empty()) {
      std::printf("  %-20s %s\n", c.label.c_str(), c.what.c_str());
      if (velkTime < 0) {
        const std::string why = reporter.Error(c.velkName);
        std::printf("  %-20s   not measured: %s\n", "", why.empty() ? "not run" : why.c_str());
        std::snprintf(line, sizeof line, "%s: not measured (goal %s per %s) missed", c.label.c_str(),
                      TimeText(c.goal).c_str(), c.unit.c_str());
      } else {
        std::printf("  %-20s   velk %s per %s\n", "", TimeText(velkTime).c_str(), c.unit.c_str());
        std::snprintf(line, sizeof line, "%s: %s per %s (goal %s) %s", c.label.c_str(), TimeText(velkTime).c_str(),
                      c.unit.c_str(), TimeText(c.goal).c_str(), velkTime <= c.goal ? "met" : "missed");
      }
      verdicts.emplace_back(line);
      continue;
    }
    if (c.breakdown && (velkTime < 0 || peerTime <= 0)) continue;
    std::printf("  %-20s %s\n", c.label.c_str(), c.what.c_str());
    if (velkTime < 0 || peerTime <= 0) {
      std::string why = reporter.Error(c.velkName);
      if (why.empty()) why = reporter.Error(c.peerName);
      if (why.empty()) why = "not run";
      std::printf("  %-20s   not measured: %s\n", "", why.c_str());
      std::snprintf(line, sizeof line, "%s: not measured (goal %.3g) missed", c.label.c_str(), c.goal);
      verdicts.emplace_back(line);
      continue;
    }
    const double ratio = velkTime / peerTime;
    if (c.breakdown) {
      std::printf("  %-20s   %s per %s against %s per %s, ratio %.3f\n", "", TimeText(velkTime).c_str(),
                  c.unit.c_str(), TimeText(peerTime).c_str(), c.unit.c_str(), ratio);
      continue;
    }
    std::printf("  %-20s   velk %s per %s, reference %s per %s, ratio %.3f\n", "", TimeText(velkTime).c_str(),
                c.unit.c_str(), TimeText(peerTime).c_str(), c.unit.c_str(), ratio);
    double goal = c.goal;
    if (!c.boundName.empty()) {
      int boundReps = 0;
      const double boundTime = reporter.PerUnit(c.boundName, &boundReps);
      if (boundTime < 0) {
        std::printf("  %-20s   bound not measured\n", "");
        std::snprintf(line, sizeof line, "%s: ratio %.2f, bound not measured (goal %.3g x bound) missed",
                      c.label.c_str(), ratio, c.goal);
        verdicts.emplace_back(line);
        continue;
      }
      const double bound = 1 + c.boundCount * boundTime / peerTime;
      goal = c.goal * bound;
      std::printf("  %-20s   bound 1 + %g x %s / %s = %.3f\n", "", c.boundCount, TimeText(boundTime).c_str(),
                  TimeText(peerTime).c_str(), bound);
      std::snprintf(line, sizeof line, "%s: ratio %.2f, bound %.3f (goal %.3g x bound = %.3f) %s", c.label.c_str(),
                    ratio, bound, c.goal, goal, ratio <= goal ? "met" : "missed");
    } else {
      std::snprintf(line, sizeof line, "%s: ratio %.2f (goal %.3g) %s", c.label.c_str(), ratio, c.goal,
                    ratio <= goal ? "met" : "missed");
    }
    verdicts.emplace_back(line);
    if (ratio > goal && !c.missNote.empty()) verdicts.push_back("  bounded by: " + c.missNote);
  }
  {
    // The calendar alone at ten million entries, measured by the calendar
    // probe in processes of their own; its verdict follows target 4's.
    const MemoryFigures::LargeCalendar& c = memory.large;
    const std::string label = "target 4 (K=" + std::to_string(c.entries) + ")";
    std::printf("  %-20s calendar alone, %ld pending with 2 attributes, each side in a process of its own\n",
                label.c_str(), c.entries);
    char line[256];
    if (c.measured) {
      const double ratio = c.velkNs / c.referenceNs;
      std::printf("  %-20s   velk %s per event, reference %s per event, ratio %.3f\n", "",
                  TimeText(c.velkNs * 1e-9).c_str(), TimeText(c.referenceNs * 1e-9).c_str(), ratio);
      std::snprintf(line, sizeof line, "%s: ratio %.2f (goal %.3g) %s", label.c_str(), ratio, kCalendarAloneGoal,
                    ratio <= kCalendarAloneGoal ? "met" : "missed");
    } else {
      std::printf("  %-20s   not measured: %s\n", "", c.note.c_str());
      std::snprintf(line, sizeof line, "%s: not measured (goal %.3g) missed", label.c_str(), kCalendarAloneGoal);
    }
    auto after = std::find_if(verdicts.rbegin(), verdicts.rend(),
                              [](const std::string& v) { return v.rfind("target 4 (K=", 0) == 0; });
    verdicts.insert(after.base(), line);
  }
  for (const std::string& note : Notes()) std::printf("  note: %s\n", note.c_str());

  std::printf("\nMemory\n");
  char line[256];
  if (memory.rssMeasured) {
    std::printf("  eco --batch: peak resident set %.2f MiB (largest of %d runs) %s\n", memory.peakRssMiB, memory.runs,
                memory.rssNote.c_str());
    std::snprintf(line, sizeof line, "target 5: peak RSS %.1f MiB (goal %s MiB) %s", memory.peakRssMiB, kMemoryGoalMiB,
                  memory.peakRssMiB <= kMemoryGoal ? "met" : "missed");
  } else {
    std::printf("  eco --batch: not measured: %s\n", memory.rssNote.c_str());
    std::snprintf(line, sizeof line, "target 5: peak RSS not measured (goal %s MiB) missed", kMemoryGoalMiB);
  }
  verdicts.emplace_back(line);
  for (const std::string& l : memory.entryLines) std::printf("  %s\n", l.c_str());
  std::snprintf(line, sizeof line, "target 5 (entry size): FreeMemory drops by 24 + 12n bytes for n = %s attributes %s",
                memory.entryCounts.c_str(), memory.entryMeasured && memory.entryExact ? "met" : "missed");
  verdicts.emplace_back(line);
  for (const MemoryFigures::Resident& r : memory.residents) {
    if (r.measured) {
      std::printf("  calendar of %ld entries with 2 attributes: %.1f resident bytes per entry\n", r.entries,
                  r.perEntry);
      std::snprintf(line, sizeof line, "target 6: %.1f resident bytes per pending entry at %ld entries (goal %.0f) %s",
                    r.perEntry, r.entries, kEntryResidentGoal, r.perEntry <= kEntryResidentGoal ? "met" : "missed");
    } else {
      std::printf("  calendar of %ld entries: not measured: %s\n", r.entries, r.note.c_str());
      std::snprintf(line, sizeof line,
                    "target 6: resident bytes per pending entry at %ld entries not measured (goal %.0f) missed",
                    r.entries, kEntryResidentGoal);
    }
    verdicts.emplace_back(line);
  }

  std::printf("\nPlots\n");
  if (plot.measured) {
    std::printf("  eco-plot of a %.1f MB data file (%llu lines of %d columns, one run): %s (median of %d drawings)\n",
                double(plot.bytes) / 1e6, static_cast<unsigned long long>(plot.rows), plot.columns,
                TimeText(plot.seconds).c_str(), plot.runs);
    std::printf("  peak resident set: eco-plot %.1f MiB, gnuplot %.1f MiB (largest of %d drawings)\n", plot.ecoPlotMiB,
                plot.gnuplotMiB, plot.runs);
    const bool met = plot.seconds <= kPlotSecondsGoal && plot.ecoPlotMiB <= kPlotMemoryGoalMiB &&
                     plot.gnuplotMiB <= kPlotMemoryGoalMiB;
    std::snprintf(line, sizeof line,
                  "target eco-plot: %.0f MB drawn in %s, peak RSS %.1f MiB (eco-plot) and %.1f MiB (gnuplot) "
                  "(goal %s, %.0f MiB each) %s",
                  double(plot.bytes) / 1e6, TimeText(plot.seconds).c_str(), plot.ecoPlotMiB, plot.gnuplotMiB,
                  TimeText(kPlotSecondsGoal).c_str(), kPlotMemoryGoalMiB, met ? "met" : "missed");
  } else {
    std::printf("  eco-plot: not measured: %s\n", plot.note.c_str());
    std::snprintf(line, sizeof line, "target eco-plot: not measured (goal %s, %.0f MiB each) missed",
                  TimeText(kPlotSecondsGoal).c_str(), kPlotMemoryGoalMiB);
  }
  verdicts.emplace_back(line);

  PrintWaitingProcesses();
  for (std::string& v : WaitingProcessVerdicts()) verdicts.push_back(std::move(v));
  verdicts.push_back(DetestWorkPrecisionLine());
  std::printf("\n");
  for (const std::string& v : verdicts) std::printf("%s\n", v.c_str());
  std::fflush(stdout);

  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(ScratchDir(), ec);
  return 0;
}
