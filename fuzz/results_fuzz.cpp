// velk-stats' results reader and grouping on arbitrary bytes: a file is read
// or refused with "line: reason", and what is read groups and sums up
// without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/results_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const velkstats::ResultsFile file = velkstats::ReadResults(bytes);
  if (!file.ok()) {
    if (!file.rows.empty() && file.error.empty()) std::abort();
    return 0;
  }
  for (const velkstats::ResultRow& row : file.rows)
    if (row.values.size() != file.setNames.size() || row.run == 0) std::abort();
  velkstats::Grouping groups;
  groups.Add(file, "fuzz.csv");
  const velkstats::Table table = groups.Finish(0.95);
  for (const velkstats::GroupLine& line : table.lines)
    if (line.values.size() != table.setNames.size() || line.summary.n > file.rows.size()) std::abort();
  return 0;
}
