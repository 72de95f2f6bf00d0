/*
 * Prints the raw figures of the suite to standard output, section by section, while each printer
 * appends its conclusions to one shared list of verdicts. PrintReport fixes the order of the
 * sections and writes that list out last, so the verdicts stand together below the figures and in
 * the order they were gathered. The comparisons and notes are read from the tables of
 * bench_support.cpp, which have to be filled, and the benchmarks run, beforehand. In the sections
 * printed here a missing measurement counts as a missed target, except for a breakdown, which
 * gives no verdict.
 */
#include "bench_report.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.hpp"
#include "calendar_workload.hpp"
#include "detest_bench.hpp"
#include "process_bench.hpp"

namespace velk_bench {

namespace {

// The same goal twice: the text goes into the verdict line, the number is what the peak is
// compared with. Change both together.
constexpr const char* kMemoryGoalMiB = "10";
constexpr double kMemoryGoal = 10.0;
// Resident bytes per pending calendar entry with two attributes.
constexpr double kEntryResidentGoal = 64.0;
// eco-plot on an 85 MB data file: the wall time of a drawing, and the peak
// resident set of eco-plot and of its gnuplot, each.
constexpr double kPlotSecondsGoal = 5.0;
constexpr double kPlotMemoryGoalMiB = 64.0;

using Verdicts = std::vector<std::string>;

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

// A verdict line, held to 255 characters.
__attribute__((format(printf, 1, 2))) std::string Line(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  // Cuts the text to fit and always ends it with a zero byte. The formats used below put met or
  // missed at the end, so that word is the first thing a too long label would cost.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

// A comparison whose goal is a time per unit, with no reference.
void PrintTimeGoal(const Comparison& c, const CollectingReporter& times, Verdicts& verdicts) {
  int repetitions = 0;
  const double velkTime = times.PerUnit(c.velkName, &repetitions);
  std::printf("  %-20s %s\n", c.label.c_str(), c.what.c_str());
  // A negative time stands for no measurement; zero passes as a measured time.
  if (velkTime < 0) {
    const std::string why = times.Error(c.velkName);
    std::printf("  %-20s   not measured: %s\n", "", why.empty() ? "not run" : why.c_str());
    // The strings TimeText returns live until the end of this whole statement, so their c_str()
    // pointers stay valid while Line formats them.
    verdicts.push_back(Line("%s: not measured (goal %s per %s) missed", c.label.c_str(), TimeText(c.goal).c_str(),
                            c.unit.c_str()));
    return;
  }
  std::printf("  %-20s   velk %s per %s\n", "", TimeText(velkTime).c_str(), c.unit.c_str());
  // Both sides are seconds per unit, and a time equal to the goal is met.
  verdicts.push_back(Line("%s: %s per %s (goal %s) %s", c.label.c_str(), TimeText(velkTime).c_str(), c.unit.c_str(),
                          TimeText(c.goal).c_str(), velkTime <= c.goal ? "met" : "missed"));
}

// A comparison against a reference: the ratio of the times, against a goal
// of its own or one times the bound measured beside it. A breakdown shows
// its figures only, and nothing when they are missing.
void PrintRatio(const Comparison& c, const CollectingReporter& times, Verdicts& verdicts) {
  int velkReps = 0, peerReps = 0;
  const double velkTime = times.PerUnit(c.velkName, &velkReps);
  const double peerTime = times.PerUnit(c.peerName, &peerReps);
  // The reference's time is a divisor below, so it must be above zero, while the framework's may
  // be zero.
  const bool measured = velkTime >= 0 && peerTime > 0;
  // Leaves before the heading is printed, so a breakdown without figures shows no bare label.
  if (c.breakdown && !measured) return;
  std::printf("  %-20s %s\n", c.label.c_str(), c.what.c_str());
  if (!measured) {
    // The framework's own error is preferred, then the reference's; with neither, the benchmark
    // was presumably left out of the run.
    std::string why = times.Error(c.velkName);
    if (why.empty()) why = times.Error(c.peerName);
    if (why.empty()) why = "not run";
    std::printf("  %-20s   not measured: %s\n", "", why.c_str());
    verdicts.push_back(Line("%s: not measured (goal %.3g) missed", c.label.c_str(), c.goal));
    return;
  }
  const double ratio = velkTime / peerTime;
  // Returns before any goal is looked at, so the goal of a breakdown has no effect.
  if (c.breakdown) {
    std::printf("  %-20s   %s per %s against %s per %s, ratio %.3f\n", "", TimeText(velkTime).c_str(),
                c.unit.c_str(), TimeText(peerTime).c_str(), c.unit.c_str(), ratio);
    return;
  }
  std::printf("  %-20s   velk %s per %s, reference %s per %s, ratio %.3f\n", "", TimeText(velkTime).c_str(),
              c.unit.c_str(), TimeText(peerTime).c_str(), c.unit.c_str(), ratio);
  // Starts as the plain goal and is scaled below when there is a bound; the test for the miss note
  // at the end uses whichever value it then holds.
  double goal = c.goal;
  if (c.boundName.empty()) {
    verdicts.push_back(
        Line("%s: ratio %.2f (goal %.3g) %s", c.label.c_str(), ratio, c.goal, ratio <= goal ? "met" : "missed"));
  } else {
    int boundReps = 0;
    const double boundTime = times.PerUnit(c.boundName, &boundReps);
    // Without the bound there is no goal to compare with, so the verdict is missed whatever the
    // ratio, and the miss note is not reached.
    if (boundTime < 0) {
      std::printf("  %-20s   bound not measured\n", "");
      verdicts.push_back(Line("%s: ratio %.2f, bound not measured (goal %.3g x bound) missed", c.label.c_str(),
                              ratio, c.goal));
      return;
    }
    // With a goal of 1.2, a count of 2, a bound time of 3 us and a reference of 10 us, the bound
    // is 1 + 2 x 3 / 10 = 1.6 and the goal 1.92, so a ratio of 1.8 is met.
    const double bound = 1 + c.boundCount * boundTime / peerTime;
    goal = c.goal * bound;
    std::printf("  %-20s   bound 1 + %g x %s / %s = %.3f\n", "", c.boundCount, TimeText(boundTime).c_str(),
                TimeText(peerTime).c_str(), bound);
    verdicts.push_back(Line("%s: ratio %.2f, bound %.3f (goal %.3g x bound = %.3f) %s", c.label.c_str(), ratio,
                            bound, c.goal, goal, ratio <= goal ? "met" : "missed"));
  }
  // Goes into the list as an entry of its own, directly after the verdict just added.
  if (ratio > goal && !c.missNote.empty()) verdicts.push_back("  bounded by: " + c.missNote);
}

// The calendar alone at ten million entries, measured by the calendar probe
// in processes of their own; its verdict follows target 4's.
void PrintLargeCalendar(const MemoryFigures::LargeCalendar& c, Verdicts& verdicts) {
  const std::string label = "target 4 (K=" + std::to_string(c.entries) + ")";
  std::printf("  %-20s calendar alone, %ld pending with 2 attributes, each side in a process of its own\n",
              label.c_str(), c.entries);
  std::string line;
  if (c.measured) {
    const double ratio = c.velkNs / c.referenceNs;
    // These figures are in nanoseconds and TimeText takes seconds, hence the factor 1e-9.
    std::printf("  %-20s   velk %s per event, reference %s per event, ratio %.3f\n", "",
                TimeText(c.velkNs * 1e-9).c_str(), TimeText(c.referenceNs * 1e-9).c_str(), ratio);
    line = Line("%s: ratio %.2f (goal %.3g) %s", label.c_str(), ratio, kCalendarAloneGoal,
                ratio <= kCalendarAloneGoal ? "met" : "missed");
  } else {
    std::printf("  %-20s   not measured: %s\n", "", c.note.c_str());
    line = Line("%s: not measured (goal %.3g) missed", label.c_str(), kCalendarAloneGoal);
  }
  // Searches from the back for the last verdict with this prefix; the bracket in it keeps the
  // "target 4L" lines out. base() of the reverse iterator is the place just after the match, or
  // the front of the list when nothing matches.
  auto after = std::find_if(verdicts.rbegin(), verdicts.rend(),
                            [](const std::string& v) { return v.rfind("target 4 (K=", 0) == 0; });
  verdicts.insert(after.base(), line);
}

void PrintTimes(const CollectingReporter& times, const MemoryFigures& memory, Verdicts& verdicts) {
  std::printf("\nTime per unit of work (median over the repetitions, real time)\n");
  for (const Comparison& c : Comparisons()) {
    if (c.peerName.empty())
      PrintTimeGoal(c, times, verdicts);
    else
      PrintRatio(c, times, verdicts);
  }
  // Has to follow the loop, because it looks for its place among the verdicts the loop has added.
  PrintLargeCalendar(memory.large, verdicts);
  for (const std::string& note : Notes()) std::printf("  note: %s\n", note.c_str());
}

void PrintMemory(const MemoryFigures& memory, Verdicts& verdicts) {
  std::printf("\nMemory\n");
  if (memory.rssMeasured) {
    std::printf("  eco --batch: peak resident set %.2f MiB (largest of %d runs) %s\n", memory.peakRssMiB, memory.runs,
                memory.rssNote.c_str());
    // The comparison uses the unrounded figure: a peak of 10.04 MiB prints as 10.0 and is still
    // missed.
    verdicts.push_back(Line("target 5: peak RSS %.1f MiB (goal %s MiB) %s", memory.peakRssMiB, kMemoryGoalMiB,
                            memory.peakRssMiB <= kMemoryGoal ? "met" : "missed"));
  } else {
    std::printf("  eco --batch: not measured: %s\n", memory.rssNote.c_str());
    verdicts.push_back(Line("target 5: peak RSS not measured (goal %s MiB) missed", kMemoryGoalMiB));
  }
  for (const std::string& l : memory.entryLines) std::printf("  %s\n", l.c_str());
  // An entry with two attributes should take 24 + 12 x 2 = 48 bytes. The target is met only if the
  // sizes were both measured and exact, so a failed measurement reads as missed.
  verdicts.push_back(Line("target 5 (entry size): FreeMemory drops by 24 + 12n bytes for n = %s attributes %s",
                          memory.entryCounts.c_str(), memory.entryMeasured && memory.entryExact ? "met" : "missed"));
  // Each calendar size gets its own verdict, so one size can miss while another is met.
  for (const MemoryFigures::Resident& r : memory.residents) {
    if (r.measured) {
      std::printf("  calendar of %ld entries with 2 attributes: %.1f resident bytes per entry\n", r.entries,
                  r.perEntry);
      verdicts.push_back(Line("target 6: %.1f resident bytes per pending entry at %ld entries (goal %.0f) %s",
                              r.perEntry, r.entries, kEntryResidentGoal,
                              r.perEntry <= kEntryResidentGoal ? "met" : "missed"));
    } else {
      std::printf("  calendar of %ld entries: not measured: %s\n", r.entries, r.note.c_str());
      verdicts.push_back(
          Line("target 6: resident bytes per pending entry at %ld entries not measured (goal %.0f) missed",
               r.entries, kEntryResidentGoal));
    }
  }
}

void PrintPlots(const PlotFigures& plot, Verdicts& verdicts) {
  std::printf("\nPlots\n");
  if (!plot.measured) {
    std::printf("  eco-plot: not measured: %s\n", plot.note.c_str());
    verdicts.push_back(Line("target eco-plot: not measured (goal %s, %.0f MiB each) missed",
                            TimeText(kPlotSecondsGoal).c_str(), kPlotMemoryGoalMiB));
    return;
  }
  // The file size is in MB of 1e6 bytes, whereas the memory figures are in MiB.
  std::printf("  eco-plot of a %.1f MB data file (%llu lines of %d columns, one run): %s (median of %d drawings)\n",
              double(plot.bytes) / 1e6, static_cast<unsigned long long>(plot.rows), plot.columns,
              TimeText(plot.seconds).c_str(), plot.runs);
  std::printf("  peak resident set: eco-plot %.1f MiB, gnuplot %.1f MiB (largest of %d drawings)\n", plot.ecoPlotMiB,
              plot.gnuplotMiB, plot.runs);
  // All three limits must hold: 4 s with 30 MiB for eco-plot but 70 MiB for gnuplot is missed.
  const bool met = plot.seconds <= kPlotSecondsGoal && plot.ecoPlotMiB <= kPlotMemoryGoalMiB &&
                   plot.gnuplotMiB <= kPlotMemoryGoalMiB;
  verdicts.push_back(Line("target eco-plot: %.0f MB drawn in %s, peak RSS %.1f MiB (eco-plot) and %.1f MiB (gnuplot) "
                          "(goal %s, %.0f MiB each) %s",
                          double(plot.bytes) / 1e6, TimeText(plot.seconds).c_str(), plot.ecoPlotMiB, plot.gnuplotMiB,
                          TimeText(kPlotSecondsGoal).c_str(), kPlotMemoryGoalMiB, met ? "met" : "missed"));
}

}  // namespace

void PrintReport(const CollectingReporter& times, const MemoryFigures& memory, const PlotFigures& plot) {
  Verdicts verdicts;
  PrintTimes(times, memory, verdicts);
  PrintMemory(memory, verdicts);
  PrintPlots(plot, verdicts);
  PrintWaitingProcesses();
  for (std::string& v : WaitingProcessVerdicts()) verdicts.push_back(std::move(v));
  verdicts.push_back(DetestWorkPrecisionLine());
  std::printf("\n");
  // The verdict is passed as an argument and not as the format, so a percent sign in it prints as
  // it stands.
  for (const std::string& v : verdicts) std::printf("%s\n", v.c_str());
  std::fflush(stdout);
}

}  // namespace velk_bench
