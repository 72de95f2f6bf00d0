// The columns of a results file, as the run writes them (reports/) and the
// tools read them (velk-stats, eco-plot): one header row, then one row a
// statistic or recorded column of each run:
//
//   program, run, seed, <one column per --set field>,
//   kind, name, count, mean, sd, min, max, time,
//   bm_half_width, bm_batches, bm_lag1
//
// A column added later goes at the end, so that what reads the files by
// name or by place from the front (pandas, Python's csv, R) reads them as
// before. Files written before the bm_ columns were added end at "time";
// readers take both.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velk {

// The columns before the --set fields.
inline constexpr std::array<std::string_view, 3> kResultsLeading = {"program", "run", "seed"};

// The columns after the --set fields, in their order: the statistic, its
// figures of the run, then those of its batch means.
enum class ResultsColumn : std::size_t {
  kKind,
  kName,
  kCount,
  kMean,
  kSd,
  kMin,
  kMax,
  kTime,
  kBmHalfWidth,
  kBmBatches,
  kBmLag1,
};

// What a trailing column's cells hold: a text, a whole number or nothing, a
// finite number or nothing. Readers check each cell by it.
enum class ResultsCell { kText, kWhole, kNumber };

struct ResultsColumnInfo {
  ResultsColumn column;
  std::string_view name;
  ResultsCell cell;
};

// The trailing columns, each with its header and what its cells hold, in
// the enum's order.
inline constexpr std::array<ResultsColumnInfo, 11> kResultsTrailingColumns = {{
    {ResultsColumn::kKind, "kind", ResultsCell::kText},
    {ResultsColumn::kName, "name", ResultsCell::kText},
    {ResultsColumn::kCount, "count", ResultsCell::kWhole},
    {ResultsColumn::kMean, "mean", ResultsCell::kNumber},
    {ResultsColumn::kSd, "sd", ResultsCell::kNumber},
    {ResultsColumn::kMin, "min", ResultsCell::kNumber},
    {ResultsColumn::kMax, "max", ResultsCell::kNumber},
    {ResultsColumn::kTime, "time", ResultsCell::kNumber},
    {ResultsColumn::kBmHalfWidth, "bm_half_width", ResultsCell::kNumber},
    {ResultsColumn::kBmBatches, "bm_batches", ResultsCell::kWhole},
    {ResultsColumn::kBmLag1, "bm_lag1", ResultsCell::kNumber},
}};
static_assert(
    [] {
      for (std::size_t k = 0; k < kResultsTrailingColumns.size(); ++k)
        if (static_cast<std::size_t>(kResultsTrailingColumns[k].column) != k) return false;
      return true;
    }(),
    "the trailing columns' table follows the enum's order");

// Their headers, in their order.
inline constexpr std::array<std::string_view, kResultsTrailingColumns.size()> kResultsTrailing = [] {
  std::array<std::string_view, kResultsTrailingColumns.size()> names{};
  for (std::size_t k = 0; k < names.size(); ++k) names[k] = kResultsTrailingColumns[k].name;
  return names;
}();
// How many of the trailing columns a file written before the batch means
// has (kind to time).
inline constexpr std::size_t kResultsTrailingBefore = 8;

// The place of a trailing column among the trailing columns.
constexpr std::size_t ResultsColumnIndex(ResultsColumn c) { return static_cast<std::size_t>(c); }
// The name of a trailing column.
constexpr std::string_view ResultsColumnName(ResultsColumn c) { return kResultsTrailing[ResultsColumnIndex(c)]; }

// Whether name heads one of the file's own columns, which no --set field
// or named parameter may head.
bool IsResultsColumn(std::string_view name);

// The order the header must have, for a message: "program, run, seed, the
// set fields, then kind, name, ..., time (and bm_half_width, bm_batches,
// bm_lag1 after it, where a file has them)".
std::string ResultsColumnOrder();

// What a row describes: a tally, a time average, or a recorded column's
// value at the run's end. The enumerators follow the order the tools list
// the kinds in.
enum class ResultKind { kTally, kTimeAverage, kRecorded };
inline constexpr std::array<std::string_view, 3> kResultKindNames = {"tally", "time-average", "recorded"};
static_assert(static_cast<std::size_t>(ResultKind::kRecorded) + 1 == kResultKindNames.size(),
              "every kind has its name");

constexpr std::string_view ResultKindName(ResultKind kind) { return kResultKindNames[static_cast<std::size_t>(kind)]; }
// The kind a file's cell names; none for any other text.
std::optional<ResultKind> ResultKindOf(std::string_view name);
// "tally, time-average or recorded", for a message.
std::string ResultKindList();

// The --set fields that say how many runs a set-up makes or which run one
// is, and nothing of what a run is: NumberOfRuns and RunNumber. Their
// columns do not tell replications apart, so a set can be extended later
// (more runs with --set NumberOfRuns=13 --run 11) and still pools with the
// runs made before.
inline constexpr std::array<std::string_view, 2> kRunControlFields = {"NumberOfRuns", "RunNumber"};
bool IsRunControlField(std::string_view name);

}  // namespace velk
