// The random-number streams: the generator's reference values, the portable
// logarithm and exponential against the C library, the distributions' means
// and variances, an M/M/1 queue's mean wait, and the numbered streams of the
// runs.
#include "base/random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <vector>

#include "base/portable_math.hpp"
#include "base/runtime_error.hpp"
#include "calendar/event_calendar.hpp"
#include "executive/run_driver.hpp"
#include "program/reset.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"
#include "test_files.hpp"
#include "test_names.hpp"

namespace {

using velk::DiscreteTable;
using velk::RandomStream;

// The standard fixes the engine: its 10000th value from the default seed.
TEST(RandomGenerator, EngineIsTheStandardsMersenneTwister) {
  std::mt19937_64 engine;
  engine.discard(9999);
  EXPECT_EQ(engine(), 9981545732273789042ull);
}

// The first values of stream 1 of run 1 under the default seed, bit for bit:
// a change of the seeding, the generator or an algorithm shows here.
TEST(RandomGenerator, ReferenceValuesOfTheDefaultSeed) {
  RandomStream s(velk::kDefaultSeed, 1, 1);
  const std::vector<std::uint64_t> bits = {s.Bits(), s.Bits(), s.Bits()};
  EXPECT_EQ(bits, (std::vector<std::uint64_t>{0xf323ba7d5165d50cull, 0xe73f969fe51f192full, 0x07c9ef7daeefc1c2ull}));
  const std::vector<double> draws = {s.Uniform01(),       s.Exponential(2),      s.Normal(0, 1),
                                     s.Lognormal(2, 1),   s.Gamma(0.5, 1),       s.Gamma(3.7, 1),
                                     s.Triangular(0, 1, 4)};
  std::vector<std::uint64_t> drawBits;
  for (double d : draws) drawBits.push_back(std::bit_cast<std::uint64_t>(d));
  EXPECT_EQ(drawBits, (std::vector<std::uint64_t>{
                          0x3faa8ca9f1a6a850ull,  // 0.051854429958738124
                          0x3feade2dd1d4529full,  // 0.83962145788480658
                          0x3fe09d1f846f7c46ull,  // 0.51918006769472735
                          0x3ffad46d4523442eull,  // 1.6768620205587115
                          0x3fc71ed9f7591337ull,  // 0.18062901093994707
                          0x400e8419b62c2c2eull,  // 3.8145021660070801
                          0x4000315f708cf316ull,  // 2.024107817937316
                      }));
  EXPECT_EQ((std::vector<long>{s.Poisson(3.5), s.Poisson(250)}), (std::vector<long>{2, 263}));
}

// Within 2 units in the last place of the C library's values (which are
// within 1 of the truth), over a wide sweep and near 1 and 0.
TEST(PortableMath, LogAndExpAgreeWithTheLibraryToTwoUlps) {
  std::mt19937_64 engine(7);
  auto ulps = [](double a, double b) {
    const auto ia = std::bit_cast<std::int64_t>(a), ib = std::bit_cast<std::int64_t>(b);
    return ia > ib ? ia - ib : ib - ia;
  };
  for (int i = 0; i < 1000000; ++i) {
    // Logarithms of every magnitude, of values near 1, and exponentials
    // over the whole range that neither overflows nor goes subnormal.
    const double wide = std::ldexp(1.0 + static_cast<double>(engine() >> 11) * 0x1.0p-53,
                                   static_cast<int>(engine() % 2040) - 1020);
    const double near1 = 1 + (static_cast<double>(engine() >> 11) * 0x1.0p-53 - 0.5) * 1e-3;
    const double x = (static_cast<double>(engine() >> 11) * 0x1.0p-53 - 0.5) * 1416;
    ASSERT_LE(ulps(velk::PortableLog(wide), std::log(wide)), 2) << wide;
    ASSERT_LE(ulps(velk::PortableLog(near1), std::log(near1)), 2) << near1;
    ASSERT_LE(ulps(velk::PortableExp(x), std::exp(x)), 2) << x;
  }
  EXPECT_EQ(velk::PortableLog(1), 0);
  EXPECT_EQ(velk::PortableExp(0), 1);
  EXPECT_EQ(velk::PortableLog(0), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(velk::PortableLog(-1)));
  EXPECT_EQ(velk::PortableExp(1000), std::numeric_limits<double>::infinity());
  EXPECT_EQ(velk::PortableExp(-1000), 0);
  EXPECT_LE(std::fabs(velk::PortableLog(0x1.0p-1074) - std::log(0x1.0p-1074)), 1e-12);
  for (long n : {0L, 1L, 2L, 10L, 15L, 16L, 17L, 100L, 1000L, 100000L})
    EXPECT_NEAR(velk::LogFactorial(n), std::lgamma(static_cast<double>(n) + 1), 1e-13 * (1 + static_cast<double>(n))) << n;
}

// ---------------------------------------------------------------------------
// Distributions: the mean and variance of 400 000 draws within 5 standard
// errors of the exact ones (the variance's error from the sample's fourth
// moment), every draw within the distribution's range.

struct Moments {
  const char* name;
  std::function<double(RandomStream&)> draw;
  double mean, variance;
  double low = -std::numeric_limits<double>::infinity(), high = std::numeric_limits<double>::infinity();
  friend void PrintTo(const Moments& m, std::ostream* os) { *os << m.name; }
};

class Distribution : public ::testing::TestWithParam<Moments> {};

TEST_P(Distribution, MeanAndVarianceOfALargeSample) {
  const Moments& c = GetParam();
  RandomStream s(velk::kDefaultSeed, 3, 1);
  constexpr int kN = 400000;
  std::vector<double> x(kN);
  double sum = 0;
  for (double& v : x) {
    v = c.draw(s);
    ASSERT_TRUE(v >= c.low && v <= c.high) << v;
    sum += v;
  }
  const double mean = sum / kN;
  double m2 = 0, m4 = 0;
  for (double v : x) {
    const double d2 = (v - mean) * (v - mean);
    m2 += d2;
    m4 += d2 * d2;
  }
  m2 /= kN - 1;
  m4 /= kN;
  EXPECT_NEAR(mean, c.mean, 5 * std::sqrt(c.variance / kN));
  // (A floor of 1e-4 of the variance for two-point tables, whose fourth
  // moment is the square of the second.)
  EXPECT_NEAR(m2, c.variance, 5 * std::sqrt(std::max(m4 - m2 * m2, 0.0) / kN) + 1e-4 * c.variance);
}

const DiscreteTable kTable = DiscreteTable::FromProbabilities({1, 2, 5}, {0.2, 0.5, 0.3});
// A zero-probability entry in the middle is never picked.
const DiscreteTable kCumulative = DiscreteTable::FromCumulative({10, 20, 30}, {0.5, 0.5, 1});

INSTANTIATE_TEST_SUITE_P(
    Cases, Distribution,
    ::testing::Values(
        Moments{"uniform01", [](RandomStream& s) { return s.Uniform01(); }, 0.5, 1.0 / 12, 0, 0x1.fffffffffffffp-1},
        Moments{"uniform", [](RandomStream& s) { return s.Uniform(2, 5); }, 3.5, 0.75, 2, 5},
        Moments{"exponential", [](RandomStream& s) { return s.Exponential(2); }, 2, 4, 0x1.0p-60, 1e3},
        Moments{"normal", [](RandomStream& s) { return s.Normal(1, 3); }, 1, 9},
        Moments{"lognormal", [](RandomStream& s) { return s.Lognormal(2, 1); }, 2, 1, 0},
        Moments{"gamma below shape 1", [](RandomStream& s) { return s.Gamma(0.5, 2); }, 1, 2, 0},
        Moments{"gamma", [](RandomStream& s) { return s.Gamma(3.7, 1.5); }, 5.55, 8.325, 0},
        Moments{"erlang", [](RandomStream& s) { return s.Erlang(3, 6); }, 6, 12, 0},
        Moments{"erlang of one phase", [](RandomStream& s) { return s.Erlang(1, 0.5); }, 0.5, 0.25, 0},
        Moments{"triangular", [](RandomStream& s) { return s.Triangular(1, 2, 6); }, 3, 21.0 / 18, 1, 6},
        Moments{"triangular peaked at its end", [](RandomStream& s) { return s.Triangular(0, 3, 3); }, 2, 0.5, 0, 3},
        Moments{"bernoulli", [](RandomStream& s) { return s.Bernoulli(0.3) ? 1.0 : 0.0; }, 0.3, 0.21, 0, 1},
        Moments{"poisson of mean 0", [](RandomStream& s) { return double(s.Poisson(0)); }, 0, 0, 0, 0},
        Moments{"poisson", [](RandomStream& s) { return double(s.Poisson(3.5)); }, 3.5, 3.5, 0},
        Moments{"poisson just below 10", [](RandomStream& s) { return double(s.Poisson(9.99)); }, 9.99, 9.99, 0},
        Moments{"poisson by rejection", [](RandomStream& s) { return double(s.Poisson(10)); }, 10, 10, 0},
        Moments{"poisson of a large mean", [](RandomStream& s) { return double(s.Poisson(250)); }, 250, 250, 0},
        Moments{"discrete", [](RandomStream& s) { return s.Discrete(kTable); }, 2.7, 2.41, 1, 5},
        Moments{"discrete cumulative", [](RandomStream& s) { return s.Discrete(kCumulative); }, 20, 100, 10, 30}),
    velk::test_names::ByName{});

TEST(Distribution, DiscreteTablesPickByTheirCumulativeProbabilities) {
  EXPECT_EQ(kTable.Cumulative(), (std::vector<double>{0.2, 0.7, 1}));
  for (auto [u, v] : std::vector<std::pair<double, double>>{
           {0, 1}, {0.1999, 1}, {0.2, 2}, {0.6999, 2}, {0.7, 5}, {0x1.fffffffffffffp-1, 5}})
    EXPECT_EQ(kTable.Pick(u), v) << u;
  EXPECT_EQ(kCumulative.Pick(0.5), 30);
}

// Parameters a distribution cannot take are a run-time error.
TEST(Distribution, BadParametersAreARunTimeError) {
  RandomStream s(1, 1, 1);
  const std::vector<std::function<void()>> bad = {
      [&] { s.Exponential(0); },
      [&] { s.Exponential(-1); },
      [&] { s.Exponential(std::nan("")); },
      [&] { s.Uniform(2, 1); },
      [&] { s.Normal(0, -1); },
      [&] { s.Lognormal(0, 1); },
      [&] { s.Gamma(0, 1); },
      [&] { s.Gamma(1, -1); },
      [&] { s.Erlang(0, 1); },
      [&] { s.Triangular(1, 1, 1); },
      [&] { s.Triangular(0, 2, 1); },
      [&] { s.Bernoulli(1.5); },
      [&] { s.Poisson(-1); },
      [&] { s.Poisson(1e10); },
      [] { DiscreteTable::FromProbabilities({1, 2}, {0.5}); },
      [] { DiscreteTable::FromProbabilities({1, 2}, {0.5, 0.6}); },
      [] { DiscreteTable::FromProbabilities({1, 2}, {1.5, -0.5}); },
      [] { DiscreteTable::FromCumulative({1, 2}, {0.6, 0.5}); },
      [] { DiscreteTable::FromCumulative({}, {}); },
      [] { velk::Stream(0); },
  };
  for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_THROW(bad[i](), velk::RunTimeError) << "case " << i;
}

// ---------------------------------------------------------------------------
// An M/M/1 queue by Lindley's recursion, W(n+1) = max(0, W(n) + S(n) - A(n+1)),
// with arrivals and services from streams 1 and 2: the mean wait in line of
// 2 million customers within 4 standard errors (from 40 batch means) of
// Wq = rho / (mu - lambda).

struct Queue {
  double meanGap, meanService;
};

class MM1 : public ::testing::TestWithParam<Queue> {};

TEST_P(MM1, MeanWaitInLineIsRhoOverMuLessLambda) {
  const double lambda = 1 / GetParam().meanGap, mu = 1 / GetParam().meanService, rho = lambda / mu;
  const double wq = rho / (mu - lambda);
  RandomStream arrivals(velk::kDefaultSeed, 1, 1), services(velk::kDefaultSeed, 2, 1);
  constexpr int kBatches = 40, kPerBatch = 50000;
  std::vector<double> batchMeans;
  double w = 0;
  for (int b = 0; b < kBatches; ++b) {
    double sum = 0;
    for (int i = 0; i < kPerBatch; ++i) {
      sum += w;
      w = std::max(0.0, w + services.Exponential(GetParam().meanService) - arrivals.Exponential(GetParam().meanGap));
    }
    batchMeans.push_back(sum / kPerBatch);
  }
  double mean = 0, var = 0;
  for (double m : batchMeans) mean += m / kBatches;
  for (double m : batchMeans) var += (m - mean) * (m - mean) / (kBatches - 1);
  const double se = std::sqrt(var / kBatches);
  EXPECT_NEAR(mean, wq, 4 * se) << "standard error " << se;
  EXPECT_LT(se, 0.03 * wq);  // the run is long enough to say something
}

INSTANTIATE_TEST_SUITE_P(Loads, MM1, ::testing::Values(Queue{2, 1.5}, Queue{2, 1}, Queue{1, 0.2}),
                         [](const auto& p) {
                           std::ostringstream s;
                           s << "gap " << p.param.meanGap << " service " << p.param.meanService;
                           return velk::test_names::FromText(s.str());
                         });

// ---------------------------------------------------------------------------
// The numbered streams of the runs.

std::vector<std::uint64_t> Take(RandomStream& s, int n) {
  std::vector<std::uint64_t> v;
  for (int i = 0; i < n; ++i) v.push_back(s.Bits());
  return v;
}

class Streams : public ::testing::Test {
 protected:
  void TearDown() override { velk::ResetAll(); }
};

TEST_F(Streams, StreamKOfRunRStartsAsSeedKAndRDecide) {
  velk::SetRandomSeed(99);
  for (int run : {1, 2, 7}) {
    velk::StartRunStreams(run);
    for (int k : {1, 2, 3}) {
      RandomStream fresh(99, static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(run));
      EXPECT_EQ(Take(velk::Stream(k), 5), Take(fresh, 5)) << "stream " << k << " run " << run;
    }
  }
  EXPECT_EQ(velk::StreamsRun(), 7);
  EXPECT_EQ(velk::RandomSeed(), 99u);
}

// Each of (seed, stream, run) changes the sequence, and no two of a set of
// streams share a value among their first thousand.
TEST_F(Streams, SeedsStreamsAndRunsGiveDifferentSequences) {
  struct Key {
    std::uint64_t seed;
    std::uint32_t stream, run;
  };
  const std::vector<Key> keys = {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}, {1, 1, 2}, {1, 2, 2},
                                 {0x100000001ull, 1, 1}, {0, 1, 1}, {1ull << 32, 1, 1}};
  std::vector<std::uint64_t> all;
  for (const Key& k : keys) {
    RandomStream s(k.seed, k.stream, k.run);
    const auto v = Take(s, 1000);
    all.insert(all.end(), v.begin(), v.end());
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

// Run r's draws are the same whatever run r - 1 drew, and differ from run
// r - 1's.
TEST_F(Streams, ARunsDrawsDoNotDependOnTheRunBefore) {
  std::vector<std::vector<std::uint64_t>> runTwo;
  for (int drawnInRunOne : {0, 1, 3, 1000}) {
    velk::StartRunStreams(1);
    const auto first = Take(velk::Stream(1), drawnInRunOne);
    velk::Stream(2).Exponential(1);
    velk::StartRunStreams(2);
    runTwo.push_back(Take(velk::Stream(1), 10));
    if (drawnInRunOne >= 10) {
      EXPECT_NE(std::vector<std::uint64_t>(first.begin(), first.begin() + 10), runTwo.back());
    }
  }
  for (const auto& r : runTwo) EXPECT_EQ(r, runTwo.front());
}

TEST_F(Streams, ANewSeedStartsEveryStreamAgain) {
  velk::SetRandomSeed(5);
  RandomStream& s = velk::Stream(4);
  const auto start = Take(s, 3);
  velk::SetRandomSeed(6);
  const auto other = Take(s, 3);
  velk::SetRandomSeed(5);
  EXPECT_EQ(Take(velk::Stream(4), 3), start);  // the same object, started again
  EXPECT_NE(other, start);
}

// ---------------------------------------------------------------------------
// The run driver starts the streams for each run: what a run's initial values
// and its run draw is the same whatever the run before drew, and follows a
// run number the set-up changes.

struct DriverCase {
  const char* what;
  int renumberFirstTo;  // 0: the runs go 1, 2, 3
  std::vector<int> runs;
  friend void PrintTo(const DriverCase& c, std::ostream* os) { *os << c.what; }
};

struct Drawn {
  int run;
  std::uint64_t atInit, beforeRun;
};
std::vector<Drawn> gDrawn;
int gRenumberTo = 0;

class RunStreams : public ::testing::TestWithParam<DriverCase> {
 protected:
  void SetUp() override {
    dir_ = velk::test_files::MakeScratchDir("velk_random");
    ASSERT_FALSE(dir_.empty());
    gDrawn.clear();
    velk::Hooks = velk::ModelHooks{};
    // Each run draws at its initial values (run 1 many times), and again just
    // before it goes.
    velk::Hooks.InitHook = [] {
      velk::Sim.NumberOfRuns = 3;
      velk::Sim.EchoInput = velk::Sim.PrintSummary = velk::Sim.RunSimulation = false;
      const int draws = velk::Sim.RunNumber == 1 ? 1000 : 1;
      std::uint64_t first = 0;
      for (int i = 0; i < draws; ++i) {
        const std::uint64_t b = velk::Stream(1).Bits();
        if (i == 0) first = b;
      }
      gDrawn.push_back({velk::Sim.RunNumber, first, 0});
    };
    velk::Hooks.MenuHook = [] {
      if (gRenumberTo != 0 && velk::Sim.RunNumber == 1) {
        velk::Sim.RunNumber = static_cast<std::int16_t>(gRenumberTo);
        velk::Sim.NumberOfRuns = static_cast<std::uint16_t>(gRenumberTo + 1);
      }
    };
    velk::Hooks.PreRunHook = [] {
      gDrawn.back().run = velk::Sim.RunNumber;
      gDrawn.back().beforeRun = velk::Stream(2).Bits();
    };
    velk::RprtFileName = (dir_ / "R.RPT").string();
    velk::DataFileName = (dir_ / "R.DAT").string();
  }
  void TearDown() override {
    velk::ResetAll();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_P(RunStreams, EachRunDrawsFromItsOwnStreams) {
  gRenumberTo = GetParam().renumberFirstTo;
  velk::RUNDRIVER();
  gRenumberTo = 0;
  ASSERT_EQ(gDrawn.size(), GetParam().runs.size());
  for (std::size_t i = 0; i < gDrawn.size(); ++i) {
    const auto r = static_cast<std::uint32_t>(GetParam().runs[i]);
    EXPECT_EQ(gDrawn[i].run, GetParam().runs[i]);
    // The initial values draw before the set-up renumbers the run.
    const auto initRun = i == 0 ? 1u : r;
    EXPECT_EQ(gDrawn[i].atInit, RandomStream(velk::kDefaultSeed, 1, initRun).Bits()) << "run " << r;
    EXPECT_EQ(gDrawn[i].beforeRun, RandomStream(velk::kDefaultSeed, 2, r).Bits()) << "run " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, RunStreams,
                         ::testing::Values(DriverCase{"runs 1 to 3", 0, {1, 2, 3}},
                                           DriverCase{"run 1 renumbered to 5", 5, {5, 6}}),
                         velk::test_names::ByWhat{});

}  // namespace
