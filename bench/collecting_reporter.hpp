// The console reporter of the suite's runs, keeping the real time per unit
// of work of every repetition and of the median aggregate, for the tables
// printed after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace velk_bench {

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override;

  // The median over the repetitions, in seconds per unit; < 0 when the
  // benchmark did not run.
  double PerUnit(const std::string& name, int* repetitions) const;

  // The error message of a benchmark that stopped with one, else empty.
  std::string Error(const std::string& name) const;

 private:
  std::map<std::string, std::vector<double>> samples_;
  std::map<std::string, double> medians_;
  std::map<std::string, std::string> errors_;
};

}  // namespace velk_bench
