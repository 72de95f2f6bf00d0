/*
 * Turns each reported run into seconds per unit of work, filed by benchmark name, which PerUnit
 * and Error look up once the runs are over.
 */
#include "collecting_reporter.hpp"

#include <algorithm>
#include <cstddef>

namespace velk_bench {

void CollectingReporter::ReportRuns(const std::vector<Run>& reports) {
  ConsoleReporter::ReportRuns(reports);
  for (const Run& run : reports) {
    // The function name carries no arguments or repetition suffix, so repetitions share one key,
    // but so would runs differing only in arguments.
    const std::string& name = run.run_name.function_name;
    if (run.error_occurred) {
      errors_[name] = run.error_message;
      continue;
    }
    // Dividing by the unit's multiplier gives seconds per iteration: 2 ms with a work counter of
    // 1000 becomes 2e-6.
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

double CollectingReporter::PerUnit(const std::string& name, int* repetitions) const {
  if (auto it = samples_.find(name); it != samples_.end() && !it->second.empty()) {
    // Sorts a copy, since this method is const; 1, 2, 3, 10 give 2.5.
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    *repetitions = static_cast<int>(v.size());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
  }
  // Reached when only aggregates were reported; zero repetitions marks that.
  if (auto it = medians_.find(name); it != medians_.end()) {
    *repetitions = 0;
    return it->second;
  }
  return -1;
}

std::string CollectingReporter::Error(const std::string& name) const {
  auto it = errors_.find(name);
  return it == errors_.end() ? std::string() : it->second;
}

}  // namespace velk_bench
