// The model's statistics: a tally's count, mean, spread and range against a
// two-pass computation (values far from 0 included); a time average over
// known changes of the clock; the batch means of both against the closed
// forms of a trend and an alternation, and a time average's against its
// path integrated batch by batch; the warm-up reset; the faults they
// refuse; the registry's order; the restart at each run's initialisation;
// and the statistics section of a small model's report, byte for byte.
#include <gtest/gtest.h>

#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/runtime_error.hpp"
#include "calendar/event_calendar.hpp"
#include "executive/run_driver.hpp"
#include "program/reset.hpp"
#include "report_fixture.hpp"
#include "reports/statistics_report.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"
#include "sim/statistics.hpp"

namespace velk {
namespace {

using report_test::B;
using report_test::kVersionLines;
using report_test::ReadFile;

class Statistics : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
};

std::vector<std::string> RegisteredNames() {
  std::vector<std::string> names;
  ForEachStatistic([&](const StatisticView& v) { names.push_back(v.name); });
  return names;
}

// ---------------------------------------------------------------------------
// Tally: each case's observations, checked against the mean and the sample
// standard deviation computed in two passes.

struct TallyCase {
  const char* name;
  std::vector<double> values;
  friend void PrintTo(const TallyCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<double> Offset(double base, std::vector<double> noise) {
  for (double& x : noise) x += base;
  return noise;
}

class TallyCases : public Statistics, public ::testing::WithParamInterface<TallyCase> {};

TEST_P(TallyCases, AgreesWithATwoPassComputation) {
  const std::vector<double>& xs = GetParam().values;
  Tally t("T");
  for (double x : xs) t.Add(x);
  const auto n = static_cast<long long>(xs.size());
  EXPECT_EQ(t.Count(), n);
  const StatisticView v = t.View();
  EXPECT_EQ(v.kind, StatisticView::kTally);
  EXPECT_EQ(v.count, n);
  EXPECT_FALSE(v.timeCovered || v.value);
  if (n == 0) {
    EXPECT_FALSE(v.mean || v.sd || v.min || v.max);
    EXPECT_EQ(t.Mean(), 0);
    EXPECT_EQ(t.StdDev(), 0);
    return;
  }
  // The reference in the wider long double, whose rounding of the mean
  // costs the spread nothing at these offsets.
  long double sum = 0;
  for (double x : xs) sum += x;
  const long double wideMean = sum / static_cast<long double>(n);
  long double squares = 0;
  for (double x : xs) squares += (x - wideMean) * (x - wideMean);
  const auto mean = static_cast<double>(wideMean);
  const double sd = n >= 2 ? static_cast<double>(std::sqrt(squares / static_cast<long double>(n - 1))) : 0;
  const auto [lo, hi] = std::minmax_element(xs.begin(), xs.end());

  double scale = 0;
  for (double x : xs) scale = std::max(scale, std::abs(x));
  EXPECT_NEAR(t.Mean(), mean, 1e-15 * scale);
  EXPECT_NEAR(t.StdDev(), sd, 1e-9 * sd);
  EXPECT_EQ(t.Min(), *lo);
  EXPECT_EQ(t.Max(), *hi);
  EXPECT_EQ(v.mean, t.Mean());
  EXPECT_EQ(v.min, *lo);
  EXPECT_EQ(v.max, *hi);
  EXPECT_EQ(v.sd.has_value(), n >= 2) << "a spread needs two observations";
  if (n == 1) {
    EXPECT_EQ(t.StdDev(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TallyCases,
    ::testing::Values(TallyCase{"None", {}}, TallyCase{"One", {-2.5}}, TallyCase{"TwoEqual", {7, 7}},
                      TallyCase{"Mixed", {3, -1, 4, 1, -5, 9, 2, 6}},
                      // A sum of squares would lose every digit of the spread here.
                      TallyCase{"FarFromZero", Offset(1e9, {0.003, -0.001, 0.004, -0.001, 0.005, -0.009, 0.002})},
                      TallyCase{"FarBelowZero", Offset(-3e12, {0.25, 0.5, 0.125, 1, 0.75})},
                      TallyCase{"WideRange", {1e-9, 1e9, -1e9, 42}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// TimeAverage: made at a time, set at known times, read at the end.

struct Change {
  double t, value;
};

struct AverageCase {
  const char* name;
  double made, initial;  // when it is made, with what value
  std::vector<Change> changes;
  double end;
  double mean, min, max, covered, value;
  friend void PrintTo(const AverageCase& c, std::ostream* os) { *os << c.name; }
};

class AverageCases : public Statistics, public ::testing::WithParamInterface<AverageCase> {};

TEST_P(AverageCases, WeighsEachValueWithTheTimeItWasHeld) {
  const AverageCase& c = GetParam();
  Sim.TNOW = c.made;
  TimeAverage a("A", c.initial);
  for (const Change& ch : c.changes) {
    Sim.TNOW = ch.t;
    a.Set(ch.value);
  }
  Sim.TNOW = c.end;
  EXPECT_DOUBLE_EQ(a.Mean(), c.mean);
  EXPECT_EQ(a.Min(), c.min);
  EXPECT_EQ(a.Max(), c.max);
  EXPECT_EQ(a.TimeCovered(), c.covered);
  EXPECT_EQ(a.Value(), c.value);
  const StatisticView v = a.View();
  EXPECT_EQ(v.kind, StatisticView::kTimeAverage);
  EXPECT_EQ(v.mean, a.Mean());
  EXPECT_EQ(v.min, c.min);
  EXPECT_EQ(v.max, c.max);
  EXPECT_EQ(v.timeCovered, c.covered);
  EXPECT_EQ(v.value, c.value);
  EXPECT_FALSE(v.count || v.sd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AverageCases,
    ::testing::Values(
        AverageCase{"NeverSet", 0, 2, {}, 5, 2, 2, 2, 5, 2},
        AverageCase{"UpAndDown", 0, 0, {{1, 4}, {3, 1}}, 7, 12.0 / 7, 0, 4, 7, 1},
        // 10 is replaced at the moment it is set: it was never held.
        AverageCase{"ReplacedAtOnce", 0, 0, {{2, 10}, {2, 3}}, 4, 1.5, 0, 3, 4, 3},
        AverageCase{"SetAtTheStart", 0, 9, {{0, 2}}, 4, 2, 2, 2, 4, 2},
        // No time has passed: the mean is the value held now.
        AverageCase{"NoTimeCovered", 3, 5, {{3, 7}}, 3, 7, 7, 7, 0, 7},
        AverageCase{"HeldNowCountsForTheRange", 0, 1, {{2, -6}}, 2, 1, -6, 1, 2, -6},
        AverageCase{"MadeDuringTheRun", 5, 2, {{6, 4}}, 7, 3, 2, 4, 2, 4},
        AverageCase{"FarFromZero", 0, 1e9, {{1, 1e9 + 1}, {2, 1e9 + 2}}, 4, 1e9 + 1.25, 1e9, 1e9 + 2, 4, 1e9 + 2}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Batch means. The reference quantile is Boost.Math's; the framework keeps a
// table of its own.

double T975(int df) { return boost::math::quantile(boost::math::students_t(df), 0.975); }

TEST(StudentT, TableIsTheQuantileForEveryCountOfBatches) {
  for (int df = 1; df <= 63; ++df) EXPECT_NEAR(StudentT975(df), T975(df), 1e-14 * T975(df)) << df;
}

// What the batch means of a statistic should be: absent (batches 0), or k
// batches with that half-width and lag-1 correlation (absent when nan).
struct Expected {
  int batches = 0;
  double halfWidth = 0, lag1 = 0;
};

// k batch means in a line, m apart (the batches of a trend x_i = i, m
// observations each): their sample variance is m^2 k (k + 1) / 12, so the
// half-width is t m sqrt((k + 1) / 12), and their lag-1 correlation is
// 1 - 3 / k.
Expected Trend(long long m, int k) {
  return {k, T975(k - 1) * double(m) * std::sqrt((k + 1) / 12.0), 1 - 3.0 / k};
}

// tolerance: of the half-width, relative to it.
void ExpectBatches(const StatisticView& v, const Expected& e, double tolerance = 1e-12) {
  if (e.batches == 0) {
    EXPECT_FALSE(v.bmBatches || v.bmHalfWidth || v.bmLag1) << "too few batches for an interval";
    return;
  }
  ASSERT_TRUE(v.bmBatches && v.bmHalfWidth);
  EXPECT_EQ(*v.bmBatches, e.batches);
  EXPECT_NEAR(*v.bmHalfWidth, e.halfWidth, tolerance * e.halfWidth);
  if (std::isnan(e.lag1)) {
    EXPECT_FALSE(v.bmLag1) << "equal batch means have no correlation";
  } else {
    ASSERT_TRUE(v.bmLag1);
    EXPECT_NEAR(*v.bmLag1, e.lag1, 1e-9);
  }
}

// A tally's batches are of observations: 1 each up to 63, then twice as
// many each time the 64 slots fill (2 from the 64th observation, 4 from
// the 128th, ...); a batch under way does not count.
TEST_F(Statistics, TallyBatchMeansAreThoseOfBatchesOfObservations) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    long long n;
    double (*x)(long long i);
    Expected expected;
  };
  const auto trend = [](long long i) { return double(i); };
  // Distances from the first observation are exact here; sums of the values
  // themselves (some 5e16 for a batch of 16) would round the batch means.
  const auto farTrend = [](long long i) { return 3e15 + double(i); };
  const auto alternating = [](long long i) { return i % 2 == 0 ? 1.0 : -1.0; };
  const Case cases[] = {
      {"nine observations: too few", 9, trend, {}},
      {"ten batches of one", 10, trend, Trend(1, 10)},
      {"the slots all but full", 63, trend, Trend(1, 63)},
      {"the first merge: 32 batches of two", 64, trend, Trend(2, 32)},
      {"62 batches of 16 and 8 left over", 1000, trend, Trend(16, 62)},
      {"a million: 61 batches of 16384", 1000000, trend, Trend(16384, 61)},
      {"far from 0", 1000, farTrend, Trend(16, 62)},
      // +1 and -1 by turns: 50 means of mean 0 and variance 50 / 49, each
      // the opposite of the one before.
      {"alternating, batches of one", 50, alternating, {50, T975(49) / 7, -49.0 / 50}},
      {"alternating, batches of two", 100, alternating, {50, 0, nan}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tally t("T");
    for (long long i = 0; i < c.n; ++i) t.Add(c.x(i));
    ExpectBatches(t.View(), c.expected);
  }
}

// A time average's batches are of simulated time, each the time-weighted
// mean over its stretch: a staircase of steps 0.5 long (value j from
// 2 + j / 2 on, each a step up from the one before) has the batch means of
// a tally of 0, 1, 2, ... The first change, at 2.5, makes the first batch
// 0.5 long; the length doubles as the slots fill.
TEST_F(Statistics, TimeAverageBatchMeansAreThoseOfEqualStretchesOfTime) {
  struct Case {
    const char* name;
    int steps;
    double base;  // the value of the first step
    Expected expected;
  };
  const Case cases[] = {
      {"nine steps: too few", 9, 0, {}},
      {"ten batches of one step", 10, 0, Trend(1, 10)},
      {"the first merge", 64, 0, Trend(2, 32)},
      {"62 batches of 16 steps and 8 left over", 1000, 0, Trend(16, 62)},
      // Areas of the distances from the first value are exact; of the values
      // themselves they would lose the batch means' digits.
      {"far from 0", 1000, 1e13, Trend(16, 62)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim.TNOW = 2;
    TimeAverage a("A", c.base);
    for (int j = 1; j < c.steps; ++j) {
      Sim.TNOW = 2 + 0.5 * j;
      a.Set(c.base + j);
    }
    Sim.TNOW = 2 + 0.5 * c.steps;
    ExpectBatches(a.View(), c.expected);
  }
}

// The mean of the piecewise-constant path (its value changes[i].value from
// changes[i].t on, initial before the first) over [from, to).
double PathMean(double initial, const std::vector<Change>& changes, double from, double to) {
  double area = 0, at = from, value = initial;
  for (const Change& c : changes) {
    if (c.t <= from) {
      value = c.value;
      continue;
    }
    if (c.t >= to) break;
    area += value * (c.t - at);
    at = c.t;
    value = c.value;
  }
  area += value * (to - at);
  return area / (to - from);
}

// Changes at irregular times, a value held across several batch ends among
// them: each batch is the path's own mean over its stretch of time, the
// stretches laid end to end from the start, as long as the time to the
// first change doubled until fewer than 64 fit in the time covered.
TEST_F(Statistics, TimeAverageSplitsAValueHeldAcrossBatchEnds) {
  std::vector<Change> changes;
  std::uint32_t seed = 12345;
  const auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  double t = 1;  // the first batch is 1 long
  for (int i = 0; i < 500; ++i) {
    changes.push_back({t, double(next() % 10)});
    t += i == 250 ? 100 : 0.1 + 0.001 * double(next() % 2900);  // one long hold
  }
  const double end = t - 0.05;  // the last value held a little while
  Sim.TNOW = 0;
  TimeAverage a("A", 5);
  for (const Change& c : changes) {
    Sim.TNOW = c.t;
    a.Set(c.value);
  }
  Sim.TNOW = end;

  double length = 1;
  while (std::floor(end / length) >= 64) length *= 2;
  const int k = static_cast<int>(std::floor(end / length));
  std::vector<double> means;
  for (int j = 0; j < k; ++j) means.push_back(PathMean(5, changes, j * length, (j + 1) * length));
  double sum = 0, squares = 0, lagged = 0;
  for (double y : means) sum += y;
  const double mean = sum / k;
  for (int j = 0; j < k; ++j) {
    squares += (means[j] - mean) * (means[j] - mean);
    if (j > 0) lagged += (means[j] - mean) * (means[j - 1] - mean);
  }
  ASSERT_GE(k, 32);
  // The test integrates the values, the framework their distances from the
  // first value: the batch means round differently, and their spread, a
  // tenth of them, magnifies it to some 11 digits of the half-width.
  ExpectBatches(a.View(), {k, T975(k - 1) * std::sqrt(squares / (k - 1) / k), lagged / squares}, 1e-9);
}

// A value held long after the first change: 0 from the start to 0.001, then
// 1 up to 1000. The batches double from 0.001 to 16.384 (61 of them); the
// first has mean 1 - e (e = 0.001 / 16.384), the others 1, so the
// half-width is t e / 61 and the lag-1 correlation -1 / (61 * 60). Reading
// the view fills the batches in a copy: a Set at the same time then gives
// the same figures.
TEST_F(Statistics, TimeAverageFillsTheBatchesOfAValueStillHeld) {
  Sim.TNOW = 0;
  TimeAverage a("A");
  Sim.TNOW = 0.001;
  a.Set(1);
  Sim.TNOW = 1000;
  constexpr int k = 61;
  const double e = 0.001 / (0.001 * 16384);
  const Expected expected{k, T975(k - 1) * e / k, -1.0 / (k * (k - 1))};
  ExpectBatches(a.View(), expected);
  ExpectBatches(a.View(), expected);
  a.Set(1);
  ExpectBatches(a.View(), expected);
}

// A value that never changed has a single batch: no interval.
TEST_F(Statistics, TimeAverageThatNeverChangedHasNoBatchMeans) {
  TimeAverage a("A", 3);
  a.Set(4);  // at the start: no time held
  Sim.TNOW = 500;
  ExpectBatches(a.View(), {});
}

// The warm-up's end starts the batches afresh: batches of one observation
// again (not of the 16 of the run before it), and a time average's first
// batch as long as the time to its first change after the reset.
TEST_F(Statistics, ResetStartsTheBatchesAfresh) {
  Tally t("T");
  for (int i = 0; i < 1000; ++i) t.Add(i * 7.0);
  t.Reset();
  ExpectBatches(t.View(), {});
  for (int i = 0; i < 10; ++i) t.Add(i);
  ExpectBatches(t.View(), Trend(1, 10));

  TimeAverage a("A");
  for (int j = 1; j < 1000; ++j) {
    Sim.TNOW = 0.5 * j;
    a.Set(j);
  }
  a.Reset();
  ExpectBatches(a.View(), {});
  const double at = Sim.TNOW;
  for (int j = 1; j < 10; ++j) {
    Sim.TNOW = at + 0.25 * j;
    a.Set(999 + j);
  }
  Sim.TNOW = at + 2.5;
  ExpectBatches(a.View(), Trend(1, 10));
  a.Restart();
  ExpectBatches(a.View(), {});
}

// ---------------------------------------------------------------------------
// The warm-up: Reset forgets what came before it.

TEST_F(Statistics, ResetForgetsTheWarmUp) {
  Tally t("T");
  t.Add(100);
  t.Add(-200);
  t.Reset();
  EXPECT_EQ(t.Count(), 0);
  EXPECT_FALSE(t.View().mean);
  t.Add(1);
  t.Add(3);
  EXPECT_EQ(t.Count(), 2);
  EXPECT_EQ(t.Mean(), 2);
  EXPECT_DOUBLE_EQ(t.StdDev(), std::sqrt(2.0));
  EXPECT_EQ(t.Min(), 1);
  EXPECT_EQ(t.Max(), 3);

  // The value held at the reset goes on, averaged from then: 50 over 2..4,
  // then 10 over 4..6; the 0 and the 50 before the reset are forgotten.
  TimeAverage a("A");
  Sim.TNOW = 1;
  a.Set(50);
  Sim.TNOW = 2;
  a.Reset();
  EXPECT_EQ(a.Value(), 50);
  EXPECT_EQ(a.TimeCovered(), 0);
  Sim.TNOW = 4;
  a.Set(10);
  Sim.TNOW = 6;
  EXPECT_EQ(a.TimeCovered(), 4);
  EXPECT_EQ(a.Mean(), 30);
  EXPECT_EQ(a.Min(), 10);
  EXPECT_EQ(a.Max(), 50);
}

// ---------------------------------------------------------------------------
// Faults: a value that is not finite, a clock gone back behind the last
// change. Each names the statistic; a time average refused at its making is
// not registered.

TEST_F(Statistics, RefusesValuesThatAreNotFiniteAndAClockThatWentBack) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Tally t("Waits");
  TimeAverage a("Queue");
  Sim.TNOW = 4;
  a.Set(1);
  struct Fault {
    const char* what;
    std::function<void()> act;
    const char* message;
  };
  const std::vector<Fault> faults = {
      {"NaN observation", [&] { t.Add(nan); }, "tally \"Waits\": observation nan is not finite"},
      {"infinite observation", [&] { t.Add(-inf); }, "tally \"Waits\": observation -inf is not finite"},
      {"infinite value", [&] { a.Set(inf); }, "time average \"Queue\": value inf is not finite"},
      {"NaN initial value", [&] { TimeAverage bad("Bad", nan); },
       "time average \"Bad\": initial value nan is not finite"},
      {"set behind the last change", [&] { Sim.TNOW = 3; a.Set(2); },
       "time average \"Queue\": TNOW 3 is before its last change at 4"},
      {"read behind the last change", [&] { Sim.TNOW = 3; (void)a.Mean(); },
       "time average \"Queue\": TNOW 3 is before its last change at 4"},
  };
  for (const Fault& f : faults) {
    try {
      f.act();
      ADD_FAILURE() << f.what << ": no error";
    } catch (const RunTimeError& e) {
      EXPECT_STREQ(e.what(), f.message) << f.what;
    }
  }
  EXPECT_EQ(t.Count(), 0);
  Sim.TNOW = 6;
  EXPECT_EQ(a.Value(), 1);
  EXPECT_DOUBLE_EQ(a.Mean(), 1.0 / 3);
  EXPECT_EQ(RegisteredNames(), (std::vector<std::string>{"Waits", "Queue"}));
}

// ---------------------------------------------------------------------------
// The registry: in the order the statistics were made, each gone with its
// object.

TEST_F(Statistics, RegistryKeepsTheOrderOfMakingAndForgetsWhatIsGone) {
  EXPECT_FALSE(AnyStatistic());
  EXPECT_TRUE(RegisteredNames().empty());
  {
    Tally a("a");
    auto b = std::make_unique<TimeAverage>("b");
    Tally c("c");
    EXPECT_TRUE(AnyStatistic());
    EXPECT_EQ(RegisteredNames(), (std::vector<std::string>{"a", "b", "c"}));
    b.reset();
    EXPECT_EQ(RegisteredNames(), (std::vector<std::string>{"a", "c"}));
    TimeAverage d("d");
    EXPECT_EQ(RegisteredNames(), (std::vector<std::string>{"a", "c", "d"}));
    std::vector<StatisticView::Kind> kinds;
    ForEachStatistic([&](const StatisticView& v) { kinds.push_back(v.kind); });
    EXPECT_EQ(kinds, (std::vector{StatisticView::kTally, StatisticView::kTally, StatisticView::kTimeAverage}));
  }
  EXPECT_FALSE(AnyStatistic());
}

// ---------------------------------------------------------------------------
// The run initialisation restarts every statistic at the start time: a
// tally empty, a time average at its initial value, even when the clock of
// the run before was later than the start.

class StatisticsRun : public report_test::ReportFixture {};

TEST_F(StatisticsRun, InitRunRestartsEveryStatisticAtTheStartTime) {
  StartRun();
  Tally t("T");
  TimeAverage a("A", 3);
  Sim.TNOW = 5;
  t.Add(1);
  a.Set(7);
  Sim.TNOW = 8;
  INITRUN();
  EXPECT_EQ(Sim.TNOW, 0);
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(a.Value(), 3);
  EXPECT_EQ(a.TimeCovered(), 0);
  Sim.TNOW = 2;
  a.Set(1);
  Sim.TNOW = 4;
  EXPECT_EQ(a.Mean(), 2);
  EXPECT_EQ(a.Min(), 1);
  EXPECT_EQ(a.Max(), 3);
}

// ---------------------------------------------------------------------------
// The section alone: a table only for the kinds there are, a third for the
// batch means once some statistic has them, nothing without statistics.
// Numbers have 6 significant digits, so that small ones keep their figures.

const std::string kSectionHead = "\r\n\r\n" + B(10) + "**STATISTICS**\r\n\r\n";
const std::string kRule =
    B(10) + "--------------- ------------ ------------ ------------ ------------ ------------\r\n";
const std::string kTallyHeading =
    "          TALLY                  COUNT         MEAN     STD.DEV.      MINIMUM      MAXIMUM\r\n" + kRule;
const std::string kAverageHeading =
    "          TIME AVERAGE            TIME         MEAN        FINAL      MINIMUM      MAXIMUM\r\n" + kRule;
const std::string kBatchHeading =
    "          BATCH MEANS          BATCHES         MEAN      95% +/-  LAG-1 CORR.\r\n" + B(10) +
    "--------------- ------------ ------------ ------------ ------------\r\n";

TEST_F(Statistics, SectionHasATableForEachKindThereIs) {
  auto section = [] {
    report_test::StringOut out;
    WriteStatisticsReport(out);
    return out.text();
  };
  EXPECT_EQ(section(), "");
  {
    // A name longer than 15 characters widens the name column of both
    // tables, headings and rules with it, so that the columns stay aligned.
    Tally t("Nineteen chars here");
    t.Add(-0.5);
    EXPECT_EQ(section(),
              kSectionHead +
                  "          TALLY                      COUNT         MEAN     STD.DEV.      MINIMUM      MAXIMUM\r\n" +
                  B(10) + "------------------- ------------ ------------ ------------ ------------ ------------\r\n" +
                  "          Nineteen chars here            1         -0.5          ---         -0.5         -0.5\r\n");
  }
  Sim.TNOW = 1;
  TimeAverage a("Level", 1234567.25);
  Sim.TNOW = 3;
  EXPECT_EQ(section(), kSectionHead + kAverageHeading +
                           "          Level                      2  1.23457e+06  1.23457e+06  1.23457e+06  1.23457e+06\r\n");

  // Ten observations 0 to 9 are ten batches of one: mean 4.5 +- t(9)
  // sqrt(11 / 12), lag-1 correlation 1 - 3 / 10. The others have none.
  Tally steps("Steps");
  for (int i = 0; i < 10; ++i) steps.Add(i);
  Tally tiny("Tiny");
  tiny.Add(1.5e-7);
  tiny.Add(2.5e-7);
  EXPECT_EQ(section(), kSectionHead + kTallyHeading +
                           "          Steps                     10          4.5      3.02765            0            9\r\n"
                           "          Tiny                       2        2e-07  7.07107e-08      1.5e-07      2.5e-07\r\n"
                           "\r\n" +
                           kAverageHeading +
                           "          Level                      2  1.23457e+06  1.23457e+06  1.23457e+06  1.23457e+06\r\n"
                           "\r\n" +
                           kBatchHeading +
                           "          Steps                     10          4.5      2.16585          0.7\r\n"
                           "          Tiny                     ---        2e-07          ---          ---\r\n"
                           "          Level                    ---  1.23457e+06          ---          ---\r\n");
}

// ---------------------------------------------------------------------------
// A small model through the run driver: arrivals at 0.5, 3, 4 and 6 whose
// waits are tallied and which set the queue's length, a warm-up that ends at
// 1, and the calendar empty after 6, so that the clock ends at EndTime 10.
// Each of two runs writes its summary and then the same statistics section.

constexpr std::int16_t kArrival = 1, kWarmUpEnd = 2;

struct Shop {
  Tally wait{"Wait"};
  Tally firstWait{"First wait"};  // the first arrival's alone, over the warm-up
  Tally balked{"Balked"};         // never added to
  TimeAverage queue{"Queue"};
  TimeAverage busy{"Busy", 1};
  int arrivals = 0;
};
Shop* gShop = nullptr;

void ShopInit() {
  Sim.EndTime = 10;
  gShop->arrivals = 0;
  gShop->queue.Set(4);  // the run's first value, forgotten at the warm-up's end
  for (double t : {0.5, 3.0, 4.0, 6.0}) SCHEDUL(kArrival, t);
  SCHEDUL(kWarmUpEnd, 1);
}

void ShopEvent(std::int16_t code) {
  Shop& s = *gShop;
  if (code == kWarmUpEnd) {
    s.wait.Reset();
    s.queue.Reset();
    return;
  }
  constexpr double kWaits[] = {100, 1.5, 2.5, 4};
  constexpr double kQueue[] = {50, 2, 5, 1};
  const int k = s.arrivals++;
  s.wait.Add(kWaits[k]);
  s.queue.Set(kQueue[k]);
  if (k == 0) s.firstWait.Add(kWaits[k]);
  if (k == 3) s.busy.Set(0);
}

bool gPrintSummary = true;
void ShopSetup() {
  Sim.EchoInput = false;
  Sim.PrintDiscreteRelease = false;
  Sim.PrintSummary = gPrintSummary;
  Sim.NumberOfRuns = 2;
}

class ShopReport : public report_test::ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    shop_ = std::make_unique<Shop>();
    gShop = shop_.get();
    Hooks.InitHook = ShopInit;
    Hooks.EventHook = ShopEvent;
    Hooks.MenuHook = ShopSetup;
  }
  void TearDown() override {
    gShop = nullptr;
    shop_.reset();
    gPrintSummary = true;
    ReportFixture::TearDown();
  }
  std::unique_ptr<Shop> shop_;
};

std::string ShopSummary(const char* run) {
  return "\f\r\n\r\n" + B(24) + "    V E L K   S U M M A R Y   R E P O R T\r\n" + kVersionLines +
         "          SIMULATION PROJECT: PROJECT/NO             BY: ---NAME---\r\n"
         "          DATE:               10/15/91               RUN NUMBER:" +
         run +
         "\r\n"
         "          SIM-TIME AT COMPLETION:    10.000000\r\n"
         "\r\n"
         "\r\n"
         "          NUMBER OF EVENTS SCHEDULED      5\r\n"
         "          NUMBER OF EVENTS REMAINING      0\r\n"
         "          NUMBER OF EVENTS EXECUTED       5\r\n"
         "          NUMBER OF S.EVENTS EXECUTED     0\r\n";
}

const std::string kShopStatistics =
    "\r\n"
    "\r\n"
    "          **STATISTICS**\r\n"
    "\r\n"
    "          TALLY                  COUNT         MEAN     STD.DEV.      MINIMUM      MAXIMUM\r\n"
    "          --------------- ------------ ------------ ------------ ------------ ------------\r\n"
    "          Wait                       3      2.66667      1.25831          1.5            4\r\n"
    "          First wait                 1          100          ---          100          100\r\n"
    "          Balked                     0          ---          ---          ---          ---\r\n"
    "\r\n"
    "          TIME AVERAGE            TIME         MEAN        FINAL      MINIMUM      MAXIMUM\r\n"
    "          --------------- ------------ ------------ ------------ ------------ ------------\r\n"
    "          Queue                      9      12.8889            1            1           50\r\n"
    "          Busy                      10          0.6            0            0            1\r\n";

TEST_F(ShopReport, EachRunEndsItsSummaryWithTheStatistics) {
  RUNDRIVER();
  EXPECT_EQ(ReadFile(dir_ / "ECO.RPT"),
            ShopSummary("    1") + kShopStatistics + ShopSummary("    2") + kShopStatistics);
}

TEST_F(ShopReport, WithoutTheSummaryThereAreNoStatisticsEither) {
  gPrintSummary = false;
  RUNDRIVER();
  EXPECT_EQ(ReadFile(dir_ / "ECO.RPT"), "");
}

}  // namespace
}  // namespace velk
