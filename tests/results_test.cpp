// What the writer of results files and the tools that read them share
// (results/): the mean and spread against closed forms, exact for equal
// values and kept between the least and the greatest value; the run-control
// fields named as the field table names them, and no set-up field heading
// one of the file's own columns; and the writer's rows, whose batch-mean
// cells at the end are those of the statistic.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/csv.hpp"
#include "program/reset.hpp"
#include "report_fixture.hpp"
#include "reports/results_writer.hpp"
#include "results/results_columns.hpp"
#include "results/spread.hpp"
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

}  // namespace
}  // namespace velk
