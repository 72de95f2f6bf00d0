// The batch means of one long run against the M/M/1 queue's closed forms:
// at rho = lambda / mu = 0.8 the mean wait in the queue is
// Wq = rho / (mu - lambda) = 4 and the mean queue length Lq = rho^2 / (1 -
// rho) = 3.2. Each seed makes one long run after a warm-up; the 95% interval
// of its batch means (mean +- half-width) must hold the formula's value in
// at least 90% of the seeds. A run too short for its batches shows it in
// their lag-1 correlation, and its intervals miss more often.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "replications.hpp"
#include "velk.hpp"

namespace velk::theory {
namespace {

constexpr double kLambda = 0.8, kMu = 1;
constexpr double kRho = kLambda / kMu;
constexpr double kWq = kRho / (kMu - kLambda);
constexpr double kLq = kRho * kRho / (1 - kRho);
constexpr double kWarmUp = 1000;
constexpr std::uint64_t kFirstSeed = 7100;

Process Customer(Resource* server) {
  co_await server->Seize();
  co_await Hold(Stream(2).Exponential(1 / kMu));
  server->Release();
}

Process Arrivals(Resource* server) {
  for (;;) {
    co_await Hold(Stream(1).Exponential(1 / kLambda));
    Start(Customer(server));
  }
}

Process WarmUp() {
  co_await Hold(kWarmUp);
  ResetStatistics();
}

// What the seeds' runs gave: how many intervals held the formula's value,
// of how many, and the mean lag-1 correlation of the batch means.
struct Coverage {
  int held = 0, runs = 0;
  double lag1Sum = 0;
  double MeanLag1() const { return runs > 0 ? lag1Sum / runs : 0; }
};

void Count(Coverage& c, const StatisticView& v, double theory) {
  ++c.runs;
  if (!v.mean || !v.bmHalfWidth || !v.bmLag1) return;  // no interval: it does not hold
  if (std::fabs(*v.mean - theory) <= *v.bmHalfWidth) ++c.held;
  c.lag1Sum += *v.bmLag1;
}

class BatchMeansCoverage : public Replications {
 protected:
  // One run of length after the warm-up for each of seeds seeds.
  void RunSeeds(int seeds, double length, Coverage& wait, Coverage& queue) {
    Resource server("Server", 1);
    Model model;
    model.endTime = kWarmUp + length;
    model.start = [&] {
      Start(Arrivals(&server));
      Start(WarmUp());
    };
    model.collect = [&] {
      Count(wait, ViewOf("Server wait"), kWq);
      Count(queue, ViewOf("Server queue length"), kLq);
    };
    for (int s = 0; s < seeds; ++s) ASSERT_TRUE(Run(model, 1, kFirstSeed + std::uint64_t(s)));
  }
};

void Print(const char* what, const Coverage& c, double theory) {
  std::printf("[  figure  ] %-34s theory %4.2f held by %d of %d intervals, mean lag-1 %.3f\n", what, theory, c.held,
              c.runs, c.MeanLag1());
}

// 100 seeds of 200 000 time units (some 160 000 customers each): at least
// 90% of the intervals hold Wq and Lq (about 93% do over many more seeds:
// the batch means of so skewed a queue are not quite normal), and the
// batches are long enough to show it (a lag-1 correlation near 0).
TEST_F(BatchMeansCoverage, LongRunsIntervalsHoldTheFormulas) {
  constexpr int kSeeds = 100;
  Coverage wait, queue;
  const auto began = std::chrono::steady_clock::now();
  RunSeeds(kSeeds, 2e5, wait, queue);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  Print("M/M/1 rho 0.8 wait in queue", wait, kWq);
  Print("M/M/1 rho 0.8 queue length", queue, kLq);
  std::printf("[  figure  ] %d runs in %.1f s\n", kSeeds, seconds);
  RecordProperty("wait_intervals_holding", wait.held);
  RecordProperty("queue_intervals_holding", queue.held);
  RecordProperty("seeds", kSeeds);
  ASSERT_EQ(wait.runs, kSeeds);
  ASSERT_EQ(queue.runs, kSeeds);
  EXPECT_GE(wait.held, 0.9 * kSeeds) << "wait: " << wait.held << " of " << kSeeds;
  EXPECT_GE(queue.held, 0.9 * kSeeds) << "queue length: " << queue.held << " of " << kSeeds;
  EXPECT_LT(std::fabs(wait.MeanLag1()), 0.2);
  EXPECT_LT(std::fabs(queue.MeanLag1()), 0.2);
}

// Runs a hundred times shorter, over 200 seeds: batches of some 30 to 60
// time units, shorter than the queue's memory. The lag-1 correlation says
// so (about 0.4), and the intervals, too narrow, hold the formulas in only
// about 72% of the runs.
TEST_F(BatchMeansCoverage, ShortBatchesShowInTheLag1Correlation) {
  constexpr int kSeeds = 200;
  Coverage wait, queue;
  RunSeeds(kSeeds, 2e3, wait, queue);
  Print("short runs' wait in queue", wait, kWq);
  Print("short runs' queue length", queue, kLq);
  EXPECT_GT(wait.MeanLag1(), 0.2);
  EXPECT_GT(queue.MeanLag1(), 0.2);
  EXPECT_LT(wait.held, 0.85 * kSeeds);
  EXPECT_LT(queue.held, 0.85 * kSeeds);
}

}  // namespace
}  // namespace velk::theory
