#include "reports/results_writer.hpp"

#include <optional>

#include "base/cp437.hpp"
#include "base/csv.hpp"
#include "base/text_format.hpp"
#include "reports/recorded_data.hpp"
#include "sim/statistics.hpp"

namespace velk {

namespace {

std::vector<std::string> Leading(const ResultsColumns& c, const SimCommon& s) {
  std::vector<std::string> row{c.program, std::to_string(s.RunNumber), std::to_string(c.seed)};
  for (const auto& field : c.set) row.push_back(field.second);
  return row;
}

std::string Whole(std::optional<long long> n) { return n ? std::to_string(*n) : ""; }

}  // namespace

std::string ResultsHeader(const ResultsColumns& c) {
  std::vector<std::string> row(kResultsLeading.begin(), kResultsLeading.end());
  for (const auto& field : c.set) row.push_back(field.first);
  row.insert(row.end(), kResultsTrailing.begin(), kResultsTrailing.end());
  return CsvLine(row);
}

void WriteRunResults(TextOut& out, const ResultsColumns& c, const SimCommon& s) {
  const std::vector<std::string> leading = Leading(c, s);
  ForEachStatistic([&](const StatisticView& v) {
    std::vector<std::string> row = leading;
    row.emplace_back(ResultKindName(v.kind == StatisticView::kTally ? ResultKind::kTally : ResultKind::kTimeAverage));
    row.push_back(v.name);
    row.push_back(Whole(v.count));
    for (const auto& x : {v.mean, v.sd, v.min, v.max, v.timeCovered}) row.push_back(CsvNumber(x));
    row.push_back(CsvNumber(v.bmHalfWidth));
    row.push_back(Whole(v.bmBatches));
    row.push_back(CsvNumber(v.bmLag1));
    out << CsvLine(row);
  });
  // The recorded columns after the time, by their titles; they have no
  // count, sd, time covered or batch means.
  for (int i = 2; i <= s.NumRecorded; ++i) {
    const RecordedVarSpec& r = s.RecordedVars(i);
    const double value = RecordedValue(r);
    std::vector<std::string> row = leading;
    row.emplace_back(ResultKindName(ResultKind::kRecorded));
    row.push_back(std::string(TrimBlanks(Cp437ToUtf8(r.Title.str()))));
    row.push_back("");
    for (const auto& x : {std::optional<double>(value), std::optional<double>(), std::optional<double>(value),
                          std::optional<double>(value), std::optional<double>()})
      row.push_back(CsvNumber(x));
    row.resize(row.size() + kResultsTrailing.size() - kResultsTrailingBefore);
    out << CsvLine(row);
  }
  out.Flush();
}

}  // namespace velk
