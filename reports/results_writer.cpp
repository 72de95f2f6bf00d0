#include "reports/results_writer.hpp"

#include <algorithm>
#include <iterator>

#include "base/cp437.hpp"
#include "base/csv.hpp"
#include "base/text_format.hpp"
#include "reports/recorded_data.hpp"
#include "sim/statistics.hpp"

namespace velk {

namespace {

// The columns before and after the --set values.
const char* const kLeading[] = {"program", "run", "seed"};
const char* const kTrailing[] = {"kind", "name", "count", "mean", "sd", "min", "max", "time"};

std::vector<std::string> Leading(const ResultsColumns& c, const SimCommon& s) {
  std::vector<std::string> row{c.program, std::to_string(s.RunNumber), std::to_string(c.seed)};
  for (const auto& field : c.set) row.push_back(field.second);
  return row;
}

}  // namespace

bool IsResultsColumn(std::string_view name) {
  const auto in = [name](const auto& columns) {
    return std::find(std::begin(columns), std::end(columns), name) != std::end(columns);
  };
  return in(kLeading) || in(kTrailing);
}

std::string ResultsHeader(const ResultsColumns& c) {
  std::vector<std::string> row(std::begin(kLeading), std::end(kLeading));
  for (const auto& field : c.set) row.push_back(field.first);
  row.insert(row.end(), std::begin(kTrailing), std::end(kTrailing));
  return CsvLine(row);
}

void WriteRunResults(TextOut& out, const ResultsColumns& c, const SimCommon& s) {
  const std::vector<std::string> leading = Leading(c, s);
  ForEachStatistic([&](const StatisticView& v) {
    std::vector<std::string> row = leading;
    row.push_back(v.kind == StatisticView::kTally ? "tally" : "time-average");
    row.push_back(v.name);
    row.push_back(v.count ? std::to_string(*v.count) : "");
    for (const auto& x : {v.mean, v.sd, v.min, v.max, v.timeCovered}) row.push_back(CsvNumber(x));
    out << CsvLine(row);
  });
  // The recorded columns after the time, by their titles.
  for (int i = 2; i <= s.NumRecorded; ++i) {
    const RecordedVarSpec& r = s.RecordedVars(i);
    const double value = RecordedValue(r);
    std::vector<std::string> row = leading;
    row.push_back("recorded");
    row.push_back(std::string(TrimBlanks(Cp437ToUtf8(r.Title.str()))));
    row.push_back("");
    for (const auto& x : {std::optional<double>(value), std::optional<double>(), std::optional<double>(value),
                          std::optional<double>(value), std::optional<double>()})
      row.push_back(CsvNumber(x));
    out << CsvLine(row);
  }
  out.Flush();
}

}  // namespace velk
