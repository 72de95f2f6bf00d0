// What the writer of results files and the tools that read them share
// (results/): the mean and spread against closed forms, exact for equal
// values and kept between the least and the greatest value; the run-control
// fields named as the field table names them, and no set-up field heading
// one of the file's own columns; and the writer's rows, whose batch-mean
// cells at the end are those of the statistic; what the writer writes read
// back by velk-stats' reader, every kind of row in its kind; and the summary
// of replications alike whether its quantiles are worked out once or each
// time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/results_table.hpp"
#include "base/csv.hpp"
#include "program/reset.hpp"
#include "report_fixture.hpp"
#include "reports/results_writer.hpp"
#include "results/replication_summary.hpp"
#include "results/results_columns.hpp"
#include "results/spread.hpp"
#include "results/student_t.hpp"
#include "sim/field_table.hpp"
#include "sim/sim_common.hpp"
#include "sim/statistics.hpp"

namespace velk {
namespace {

// Equal values: their value and an sd of 0, exactly, however many and
// whatever their size; the sum of three 0.1 is not 0.3, nor 10,000 times
// 3.52 a multiple of it.
TEST(MeanAndSpread, EqualValuesGiveTheirValueAndNoSpread) {
  const struct {
    double value;
    std::size_t n;
  } cases[] = {{0.1, 3}, {3.52, 10000}, {-7.3, 1001}, {1.7e308, 5}, {5e-324, 4}, {0.0, 2}, {1e-300, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::vector<double> values(c.n, c.value);
    const Spread s = MeanAndSpread(values);
    EXPECT_EQ(s.n, c.n);
    EXPECT_EQ(s.mean, c.value);
    EXPECT_EQ(s.sd, 0.0);
    EXPECT_EQ(s.min, c.value);
    EXPECT_EQ(s.max, c.value);
  }
}

// The values a + k h for k = 1 to n have the mean a + (n + 1) h / 2 and the
// sample sd h sqrt(n (n + 1) / 12), far from 0 as near it; and values of
// both signs near the ends of the doubles have a finite mean and sd.
TEST(MeanAndSpread, ArithmeticSequencesHaveTheirClosedForms) {
  const struct {
    double a, h;
    int n;
  } cases[] = {{0, 1, 10}, {1e9, 0.001, 1000}, {-1e12, 3, 99}, {1e300, 1e290, 50}, {0, 1e-310, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    std::vector<double> values;
    for (int k = 1; k <= c.n; ++k) values.push_back(c.a + k * c.h);
    const Spread s = MeanAndSpread(values);
    const double n = c.n, mean = c.a + (n + 1) * c.h / 2, sd = c.h * std::sqrt(n * (n + 1) / 12);
    const double eps = std::numeric_limits<double>::epsilon();
    EXPECT_NEAR(*s.mean, mean, 1e-12 * std::fabs(c.h) * n + 4 * eps * std::fabs(mean));
    EXPECT_NEAR(*s.sd, sd, 1e-9 * sd);
  }
  const Spread wide = MeanAndSpread(std::vector<double>{-1.5e308, 1.5e308, 0});
  EXPECT_NEAR(*wide.mean, 0, 1e293);
  EXPECT_NEAR(*wide.sd / 1.5e308, 1, 1e-15);
  const Spread beyond = MeanAndSpread(std::vector<double>{-1.7e308, 1.7e308});
  EXPECT_EQ(beyond.mean, 0);
  EXPECT_FALSE(beyond.sd.has_value());  // 1.7e308 * sqrt(2) is beyond a double
}

// Values one apart in their last digit, in any number, never give a mean
// outside them; one value has no sd and no half-width.
TEST(MeanAndSpread, TheMeanLiesBetweenTheLeastAndTheGreatest) {
  for (const double x : {0.1, 3.52, 1e-5, 123456.789, 1.7e308}) {
    const double next = std::nextafter(x, INFINITY);
    for (const std::size_t n : {2, 3, 7, 1000}) {
      std::vector<double> values(n, x);
      values.back() = next;
      const Spread s = MeanAndSpread(values);
      EXPECT_GE(*s.mean, x) << x << " " << n;
      EXPECT_LE(*s.mean, next) << x << " " << n;
    }
  }
  const Spread one = MeanAndSpread(std::vector<double>{2.5});
  EXPECT_EQ(one.mean, 2.5);
  EXPECT_FALSE(one.sd.has_value());
  EXPECT_FALSE(HalfWidth(one, 12.7).has_value());
  EXPECT_FALSE(MeanAndSpread(std::vector<double>{}).mean.has_value());
}

TEST(ResultsColumns, RunControlFieldsAreFieldsAndNoFieldHeadsAColumnOfTheFile) {
  for (const std::string_view name : kRunControlFields) EXPECT_NE(FindField(name), nullptr) << name;
  for (const FieldDescriptor& f : FieldTable()) EXPECT_FALSE(IsResultsColumn(f.name)) << f.name;
  EXPECT_TRUE(IsResultsColumn("bm_lag1"));
  EXPECT_TRUE(IsResultsColumn("seed"));
  EXPECT_FALSE(IsRunControlField("EndTime"));
}

class ResultsWriter : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
};

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream in(line.substr(0, line.find("\r\n")));
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  if (!line.empty() && line[line.find("\r\n") - 1] == ',') cells.emplace_back();
  return cells;
}

// A tally of many observations and a recorded column: each row has a cell
// for every column of the header, the tally's batch-mean cells are those
// of its view, and the recorded column has none.
TEST_F(ResultsWriter, RowsEndWithTheStatisticsBatchMeans) {
  Tally wait("Wait");
  for (int k = 0; k < 5000; ++k) wait.Add(std::fmod(k * 0.618034, 1.0) + (k / 250) * 0.01);
  Sim.RunNumber = 3;
  Sim.NumRecorded = 2;
  Sim.RecordedVars(2).VarKind = VarKind::XX;
  Sim.RecordedVars(2).VarIndex = 1;
  Sim.RecordedVars(2).Title = "Level";
  Sim.XX(1) = 2.5;
  const ResultsColumns columns{"model", 7, {{"EndTime", "4"}}};
  const std::vector<std::string> header = Cells(ResultsHeader(columns));
  EXPECT_EQ(header, (std::vector<std::string>{"program", "run", "seed", "EndTime", "kind", "name", "count", "mean",
                                              "sd", "min", "max", "time", "bm_half_width", "bm_batches",
                                              "bm_lag1"}));
  report_test::StringOut out;
  WriteRunResults(out, columns, Sim);
  std::istringstream rows(out.text());
  std::string line;
  ASSERT_TRUE(std::getline(rows, line, '\n'));
  const std::vector<std::string> tally = Cells(line + "\n");
  ASSERT_EQ(tally.size(), header.size()) << line;
  const StatisticView v = wait.View();
  EXPECT_EQ(std::vector<std::string>(tally.begin(), tally.begin() + 7),
            (std::vector<std::string>{"model", "3", "7", "4", "tally", "Wait", "5000"}));
  EXPECT_EQ(tally[12], CsvNumber(v.bmHalfWidth));
  EXPECT_EQ(tally[13], v.bmBatches ? std::to_string(*v.bmBatches) : "");
  EXPECT_EQ(tally[14], CsvNumber(v.bmLag1));
  ASSERT_TRUE(std::getline(rows, line, '\n'));
  EXPECT_EQ(line, "model,3,7,4,recorded,Level,,2.5,,2.5,2.5,,,,\r");
  EXPECT_FALSE(std::getline(rows, line, '\n'));
}

// A run's rows read back by the tools' reader: every statistic in the kind
// it is (a tally, a time average, a recorded column), with its name and its
// mean, and every cell in a column whose contents the reader takes.
TEST_F(ResultsWriter, EveryKindOfRowReadsBackAsItsKind) {
  Tally wait("Wait");
  for (const double x : {1.0, 2.0, 6.0}) wait.Add(x);
  Sim.TNOW = 0;
  TimeAverage queue("Queue", 1);
  Sim.TNOW = 2;
  queue.Set(4);
  Sim.TNOW = 4;
  Sim.RunNumber = 1;
  Sim.NumRecorded = 2;
  Sim.RecordedVars(2).VarKind = VarKind::XX;
  Sim.RecordedVars(2).VarIndex = 1;
  Sim.RecordedVars(2).Title = "Level";
  Sim.XX(1) = 2.5;
  const ResultsColumns columns{"model", 7, {{"EndTime", "4"}}};
  report_test::StringOut out;
  out << ResultsHeader(columns);
  WriteRunResults(out, columns, Sim);
  const velkstats::ResultsFile read = velkstats::ReadResults(out.text());
  ASSERT_TRUE(read.ok()) << read.error << "\n" << out.text();
  struct Expected {
    ResultKind kind;
    std::string name;
    double mean;
  };
  const std::vector<Expected> expected = {
      {ResultKind::kTally, "Wait", 3}, {ResultKind::kTimeAverage, "Queue", 2.5}, {ResultKind::kRecorded, "Level", 2.5}};
  ASSERT_EQ(read.rows.size(), expected.size()) << out.text();
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(expected[k].name);
    EXPECT_EQ(read.rows[k].kind, expected[k].kind);
    EXPECT_EQ(read.rows[k].name, expected[k].name);
    ASSERT_TRUE(read.rows[k].mean.has_value());
    EXPECT_DOUBLE_EQ(*read.rows[k].mean, expected[k].mean);
    EXPECT_EQ(read.rows[k].values, std::vector<std::string>{"4"});
  }
}

// The column table: every trailing column once, in the enum's order, the
// header names those of the table, and a cell of each kind of contents.
TEST(ResultsColumns, TheTrailingColumnsAreTheTablesInItsOrder) {
  for (std::size_t k = 0; k < kResultsTrailingColumns.size(); ++k) {
    const ResultsColumnInfo& c = kResultsTrailingColumns[k];
    EXPECT_EQ(ResultsColumnIndex(c.column), k) << c.name;
    EXPECT_EQ(ResultsColumnName(c.column), c.name);
    EXPECT_TRUE(IsResultsColumn(c.name)) << c.name;
  }
  EXPECT_EQ(ResultsColumnName(ResultsColumn::kKind), "kind");
  EXPECT_EQ(ResultsColumnName(ResultsColumn::kTime), kResultsTrailing[kResultsTrailingBefore - 1]);
  for (const ResultKind kind : {ResultKind::kTally, ResultKind::kTimeAverage, ResultKind::kRecorded})
    EXPECT_EQ(ResultKindOf(ResultKindName(kind)), kind) << ResultKindName(kind);
  EXPECT_FALSE(ResultKindOf("Tally").has_value());
}

// A summary whose quantiles are kept for the next set (as eco-plot takes
// them, at every time of a plot) is the summary of the set alone (as
// velk-stats takes it), to the last digit, for sets of every size in any
// order; and the kept quantile is the Student-t quantile itself.
TEST(ReplicationSummary, KeptQuantilesGiveTheSummaryOfEachSetAlone) {
  const std::vector<std::vector<double>> sets = {
      {2, 4, 10, 4, 5}, {1, 2}, {7}, {}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2}, {3, 9, 27}, {1, 2}};
  for (const double level : {0.95, 0.5, 0.999}) {
    StudentQuantiles kept(level);
    for (const std::vector<double>& values : sets) {
      SCOPED_TRACE(std::to_string(values.size()) + " values at " + std::to_string(level));
      const Summary a = Summarise(values, kept), b = Summarise(values, level);
      EXPECT_EQ(a.n, b.n);
      EXPECT_EQ(a.mean, b.mean);
      EXPECT_EQ(a.sd, b.sd);
      EXPECT_EQ(a.half, b.half);
      EXPECT_EQ(a.min, b.min);
      EXPECT_EQ(a.max, b.max);
      EXPECT_EQ(a.half.has_value(), values.size() >= 2);
      if (values.size() >= 2) {
        EXPECT_EQ(kept.For(values.size()), StudentQuantile(static_cast<double>(values.size() - 1), level));
      }
    }
  }
}

}  // namespace
}  // namespace velk
