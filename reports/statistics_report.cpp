#include "reports/statistics_report.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "sim/run_files.hpp"
#include "sim/statistics.hpp"

namespace velk {

namespace {

// The name column: 15 characters, or as wide as the longest name, so that
// long names (a resource's "Counter queue length") keep the columns aligned.
constexpr int kNameWidth = 15;
// A number's column: 6 significant digits take at most 12 characters
// ("-1.23457e-05"); an exponent of three digits takes the room it needs.
constexpr int kFieldWidth = 12;
constexpr int kDigits = 6;
// What a field shows for a value the statistic does not have.
constexpr std::string_view kAbsent = "---";

constexpr std::string_view kTallyHeadings[] = {"COUNT", "MEAN", "STD.DEV.", "MINIMUM", "MAXIMUM"};
constexpr std::string_view kTimeAverageHeadings[] = {"TIME", "MEAN", "FINAL", "MINIMUM", "MAXIMUM"};
constexpr std::string_view kBatchHeadings[] = {"BATCHES", "MEAN", "95% +/-", "LAG-1 CORR."};

// x with kDigits significant digits, as %g writes them: a small error or a
// small rate keeps its figures (0.000123457, 1.5e-07) where a fixed number
// of decimals would show 0. A negative zero is written as 0.
std::string Significant(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*g", kDigits, x == 0 ? 0.0 : x);
  return text;
}

std::string Field(const std::optional<double>& x) {
  return " " + RightIn(x ? Significant(*x) : kAbsent, kFieldWidth);
}

std::string Field(const std::optional<long long>& n) {
  return " " + (n ? Int(*n, kFieldWidth) : RightIn(kAbsent, kFieldWidth));
}

// The table's heading line and the line of dashes under it.
void Heading(TextOut& out, std::string_view title, std::span<const std::string_view> columns, int nameWidth) {
  out << Blanks(10) << PadRight(title, nameWidth);
  for (std::string_view c : columns) out << " " << RightIn(c, kFieldWidth);
  out << kEol << Blanks(10) << std::string(std::size_t(nameWidth), '-');
  for (std::size_t i = 0; i < columns.size(); ++i) out << " " << std::string(kFieldWidth, '-');
  out << kEol;
}

void TallyRow(TextOut& out, const StatisticView& v, int nameWidth) {
  out << Blanks(10) << PadRight(v.name, nameWidth) << Field(v.count) << Field(v.mean) << Field(v.sd)
      << Field(v.min) << Field(v.max) << kEol;
}

void TimeAverageRow(TextOut& out, const StatisticView& v, int nameWidth) {
  out << Blanks(10) << PadRight(v.name, nameWidth) << Field(v.timeCovered) << Field(v.mean) << Field(v.value)
      << Field(v.min) << Field(v.max) << kEol;
}

// The batch means of one statistic: the interval mean +- half-width and the
// lag-1 correlation that says whether the batches are long enough.
void BatchRow(TextOut& out, const StatisticView& v, int nameWidth) {
  out << Blanks(10) << PadRight(v.name, nameWidth) << Field(v.bmBatches) << Field(v.mean) << Field(v.bmHalfWidth)
      << Field(v.bmLag1) << kEol;
}

}  // namespace

void WriteStatisticsReport(TextOut& out) {
  std::vector<StatisticView> tallies, averages;
  int nameWidth = kNameWidth;
  bool anyBatches = false;
  ForEachStatistic([&](const StatisticView& v) {
    // Every kind has its table: a new kind is a build error here, not a row
    // among the others'.
    switch (v.kind) {
      case StatisticView::kTally: tallies.push_back(v); break;
      case StatisticView::kTimeAverage: averages.push_back(v); break;
    }
    nameWidth = std::max(nameWidth, static_cast<int>(v.name.size()));
    anyBatches = anyBatches || v.bmBatches.has_value();
  });
  if (tallies.empty() && averages.empty()) return;
  out << kEol << kEol << Blanks(10) << "**STATISTICS**" << kEol << kEol;
  if (!tallies.empty()) {
    Heading(out, "TALLY", kTallyHeadings, nameWidth);
    for (const StatisticView& v : tallies) TallyRow(out, v, nameWidth);
  }
  if (!averages.empty()) {
    if (!tallies.empty()) out << kEol;
    Heading(out, "TIME AVERAGE", kTimeAverageHeadings, nameWidth);
    for (const StatisticView& v : averages) TimeAverageRow(out, v, nameWidth);
  }
  // The batch means, once some statistic has enough batches for them: every
  // statistic in the order of the tables above, "---" where it has too few.
  if (anyBatches) {
    out << kEol;
    Heading(out, "BATCH MEANS", kBatchHeadings, nameWidth);
    for (const StatisticView& v : tallies) BatchRow(out, v, nameWidth);
    for (const StatisticView& v : averages) BatchRow(out, v, nameWidth);
  }
}

void STATISTICSREPORT() { WriteStatisticsReport(ReportFile); }

}  // namespace velk
