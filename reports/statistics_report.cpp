#include "reports/statistics_report.hpp"

#include <algorithm>
#include <array>
#include <optional>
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
constexpr int kFieldWidth = 10;
constexpr int kDecimals = 4;
// What a field shows for a value the statistic does not have.
constexpr std::string_view kAbsent = "---";

using Headings = std::array<std::string_view, 5>;
constexpr Headings kTallyHeadings{"COUNT", "MEAN", "STD.DEV.", "MINIMUM", "MAXIMUM"};
constexpr Headings kTimeAverageHeadings{"TIME", "MEAN", "FINAL", "MINIMUM", "MAXIMUM"};

std::string Field(const std::optional<double>& x) {
  return " " + (x ? Fix(*x, kFieldWidth, kDecimals) : RightIn(kAbsent, kFieldWidth));
}

// The table's heading line and the line of dashes under it.
void Heading(TextOut& out, std::string_view title, const Headings& columns, int nameWidth) {
  out << Blanks(10) << PadRight(title, nameWidth);
  for (std::string_view c : columns) out << " " << RightIn(c, kFieldWidth);
  out << kEol << Blanks(10) << std::string(std::size_t(nameWidth), '-');
  for (std::size_t i = 0; i < columns.size(); ++i) out << " " << std::string(kFieldWidth, '-');
  out << kEol;
}

void TallyRow(TextOut& out, const StatisticView& v, int nameWidth) {
  out << Blanks(10) << PadRight(v.name, nameWidth) << " " << Int(*v.count, kFieldWidth) << Field(v.mean)
      << Field(v.sd) << Field(v.min) << Field(v.max) << kEol;
}

void TimeAverageRow(TextOut& out, const StatisticView& v, int nameWidth) {
  out << Blanks(10) << PadRight(v.name, nameWidth) << Field(v.timeCovered) << Field(v.mean) << Field(v.value)
      << Field(v.min) << Field(v.max) << kEol;
}

}  // namespace

void WriteStatisticsReport(TextOut& out) {
  std::vector<StatisticView> tallies, averages;
  int nameWidth = kNameWidth;
  ForEachStatistic([&](const StatisticView& v) {
    (v.kind == StatisticView::kTally ? tallies : averages).push_back(v);
    nameWidth = std::max(nameWidth, static_cast<int>(v.name.size()));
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
}

void STATISTICSREPORT() { WriteStatisticsReport(ReportFile); }

}  // namespace velk
