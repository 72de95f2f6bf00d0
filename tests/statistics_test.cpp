// The model's statistics: a tally's count, mean, spread and range against a
// two-pass computation (values far from 0 included); a time average over
// known changes of the clock; the warm-up reset; the faults they refuse; the
// registry's order; the restart at each run's initialisation; and the
// statistics section of a small model's report, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
// The section alone: a table only for the kinds there are, nothing without
// statistics.

const std::string kSectionHead = "\r\n\r\n" + B(10) + "**STATISTICS**\r\n\r\n";
const std::string kRule = B(10) + "--------------- ---------- ---------- ---------- ---------- ----------\r\n";
const std::string kTallyHeading =
    "          TALLY                COUNT       MEAN   STD.DEV.    MINIMUM    MAXIMUM\r\n" + kRule;
const std::string kAverageHeading =
    "          TIME AVERAGE          TIME       MEAN      FINAL    MINIMUM    MAXIMUM\r\n" + kRule;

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
                  "          TALLY                    COUNT       MEAN   STD.DEV.    MINIMUM    MAXIMUM\r\n" +
                  B(10) + "------------------- ---------- ---------- ---------- ---------- ----------\r\n" +
                  "          Nineteen chars here          1    -0.5000        ---    -0.5000    -0.5000\r\n");
  }
  Sim.TNOW = 1;
  TimeAverage a("Level", 123456.5);
  Sim.TNOW = 3;
  EXPECT_EQ(section(), kSectionHead + kAverageHeading +
                           "          Level               2.0000 123456.5000 123456.5000 123456.5000 123456.5000\r\n");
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
    "          TALLY                COUNT       MEAN   STD.DEV.    MINIMUM    MAXIMUM\r\n"
    "          --------------- ---------- ---------- ---------- ---------- ----------\r\n"
    "          Wait                     3     2.6667     1.2583     1.5000     4.0000\r\n"
    "          First wait               1   100.0000        ---   100.0000   100.0000\r\n"
    "          Balked                   0        ---        ---        ---        ---\r\n"
    "\r\n"
    "          TIME AVERAGE          TIME       MEAN      FINAL    MINIMUM    MAXIMUM\r\n"
    "          --------------- ---------- ---------- ---------- ---------- ----------\r\n"
    "          Queue               9.0000    12.8889     1.0000     1.0000    50.0000\r\n"
    "          Busy               10.0000     0.6000     0.0000     0.0000     1.0000\r\n";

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
