// The results file, for scripts: CSV (base/csv.hpp) with a header row, then
// at each run's end one row per statistic the model keeps and one per
// recorded column (its value at the run's end). Every row names the program,
// the run and the seed, and carries the --set values, one column a field, so
// that the files of a sweep or a job array can be read together. The
// columns, their order and the kinds' names are results/results_columns.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text_file.hpp"
#include "results/results_columns.hpp"
#include "sim/sim_common.hpp"

namespace velk {

struct ResultsColumns {
  std::string program;
  std::uint64_t seed = 0;
  // The --set fields by name, each with its value as given, in the order
  // the fields were first given (a field given again keeps its place and
  // takes the later value).
  std::vector<std::pair<std::string, std::string>> set;
};

// The header row.
std::string ResultsHeader(const ResultsColumns& c);
// The rows of the run that s describes, at its end.
void WriteRunResults(TextOut& out, const ResultsColumns& c, const SimCommon& s);

}  // namespace velk
