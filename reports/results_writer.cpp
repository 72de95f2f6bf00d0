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

// The kind of row a statistic of the model makes.
ResultKind KindOf(StatisticView::Kind kind) {
  switch (kind) {
    case StatisticView::kTally:
      return ResultKind::kTally;
    case StatisticView::kTimeAverage:
      return ResultKind::kTimeAverage;
  }
  return ResultKind::kTally;  // not reached: the switch names every kind
}

// The trailing cells of a row, each put in its column by name; a column
// the row has no figure for stays empty.
class TrailingCells {
 public:
  TrailingCells() : cells_(kResultsTrailing.size()) {}
  TrailingCells& Set(ResultsColumn c, std::string text) {
    cells_[ResultsColumnIndex(c)] = std::move(text);
    return *this;
  }
  TrailingCells& Set(ResultsColumn c, std::optional<double> x) { return Set(c, CsvNumber(x)); }
  std::string Line(std::vector<std::string> leading) const {
    leading.insert(leading.end(), cells_.begin(), cells_.end());
    return CsvLine(leading);
  }

 private:
  std::vector<std::string> cells_;
};

}  // namespace

std::string ResultsHeader(const ResultsColumns& c) {
  std::vector<std::string> row(kResultsLeading.begin(), kResultsLeading.end());
  for (const auto& field : c.set) row.push_back(field.first);
  row.insert(row.end(), kResultsTrailing.begin(), kResultsTrailing.end());
  return CsvLine(row);
}

void WriteRunResults(TextOut& out, const ResultsColumns& c, const SimCommon& s) {
  using C = ResultsColumn;
  const std::vector<std::string> leading = Leading(c, s);
  ForEachStatistic([&](const StatisticView& v) {
    TrailingCells cells;
    cells.Set(C::kKind, std::string(ResultKindName(KindOf(v.kind))))
        .Set(C::kName, v.name)
        .Set(C::kCount, Whole(v.count))
        .Set(C::kMean, v.mean)
        .Set(C::kSd, v.sd)
        .Set(C::kMin, v.min)
        .Set(C::kMax, v.max)
        .Set(C::kTime, v.timeCovered)
        .Set(C::kBmHalfWidth, v.bmHalfWidth)
        .Set(C::kBmBatches, Whole(v.bmBatches))
        .Set(C::kBmLag1, v.bmLag1);
    out << cells.Line(leading);
  });
  // The recorded columns after the time, by their titles: their value at
  // the run's end is their mean, least and greatest; they have no count,
  // sd, time covered or batch means.
  for (int i = 2; i <= s.NumRecorded; ++i) {
    const RecordedVarSpec& r = s.RecordedVars(i);
    const double value = RecordedValue(r);
    TrailingCells cells;
    cells.Set(C::kKind, std::string(ResultKindName(ResultKind::kRecorded)))
        .Set(C::kName, std::string(TrimBlanks(Cp437ToUtf8(r.Title.str()))))
        .Set(C::kMean, value)
        .Set(C::kMin, value)
        .Set(C::kMax, value);
    out << cells.Line(leading);
  }
  out.Flush();
}

}  // namespace velk
