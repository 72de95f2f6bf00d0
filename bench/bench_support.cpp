/*
 * Holds the state the benchmark groups share: the comparisons, the notes and the captured console
 * text in function-local statics made on first use, and the scratch path in a file-level string.
 * MakeScratchDir has to succeed before ScratchDir and ScratchFile give usable paths. Everything
 * here is unguarded, so it suits one thread at a time.
 */
#include "bench_support.hpp"

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/text_file.hpp"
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

bool MakeScratchDir() {
  std::string base = std::filesystem::temp_directory_path().string();
  // The framework's file names hold at most 79 characters.
  if (base.size() > 40) base = "/tmp";
  std::string templ = base + "/velk-bench-XXXXXX";
  // mkdtemp replaces the X characters in place, so templ then holds the real path.
  if (mkdtemp(templ.data()) == nullptr) return false;
  gScratchDir = templ;
  return true;
}

void RemoveScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(gScratchDir, ec);
}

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
  // kAvgIterations divides by the iterations, so the total goes in: 1000 units over 50 iterations
  // are stored as 50000 and reported as 1000.
  state.counters["work"] =
      benchmark::Counter(unitsPerIteration * double(state.iterations()), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(static_cast<std::int64_t>(unitsPerIteration * double(state.iterations())));
}

}  // namespace velk_bench
