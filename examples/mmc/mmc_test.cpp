// The mmc example run as a user runs it: its parameters listed by --fields
// and taken by --set, and its replications, summarised by velk-stats,
// holding the M/M/c queue's theory (Erlang C) for two and three servers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "example_run.hpp"

namespace {

using velk::examples::ExpectIntervalHolds;

// Erlang C: the chance that a customer waits, with offered load a = lambda /
// mu on c servers; the mean wait is that over c mu - lambda.
double ErlangCWait(double lambda, double mu, int c) {
  const double a = lambda / mu, rho = a / c;
  double term = 1, sum = 0;
  for (int k = 0; k < c; ++k) {
    sum += term;
    term *= a / (k + 1);
  }
  const double waiting = term / (1 - rho);
  return waiting / (sum + waiting) / (c * mu - lambda);
}

TEST(MmcExample, FieldsListTheParameters) {
  const std::string cmd = std::string("'") + MMC_BINARY + "' --fields";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  for (int c; (c = fgetc(p)) != EOF;) out += char(c);
  EXPECT_EQ(pclose(p), 0);
  EXPECT_NE(out.find("ArrivalRate           0.8              XX(1): customers arriving a minute, on average"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Servers               2                XX(3): servers at the counter"), std::string::npos);
}

// Twenty replications of 20000 minutes after a warm-up of 500; velk-stats'
// 99.9% intervals hold the wait, the line (Little: lambda Wq) and the
// servers' use (lambda / c mu).
TEST(MmcExample, ReplicationsHoldErlangC) {
  for (int c : {2, 3}) {
    SCOPED_TRACE(c);
    const auto rows = velk::examples::ReplicationStats(
        MMC_BINARY, VELK_STATS_BINARY,
        "--set NumberOfRuns=20 --set EndTime=20500 --set Servers=" + std::to_string(c), "MMC.RPT", "MMC.DAT", 0.999);
    const double lambda = 0.8, mu = 0.5, wq = ErlangCWait(lambda, mu, c);
    ExpectIntervalHolds(rows, "tally Servers wait", wq);
    ExpectIntervalHolds(rows, "tally Time in system", wq + 1 / mu);
    ExpectIntervalHolds(rows, "time-average Servers queue length", lambda * wq);
    ExpectIntervalHolds(rows, "time-average Servers utilisation", lambda / (c * mu));
  }
}

}  // namespace
