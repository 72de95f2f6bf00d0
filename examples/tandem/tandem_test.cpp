// The tandem example run as a user runs it: two stations in a line with an
// express class served first. Its replications, summarised by velk-stats,
// hold the Jackson network's product form (each station an M/M/1 of its
// own whatever the order of service) and, at the first station, Cobham's
// waits for the two classes.
#include <gtest/gtest.h>

#include "example_run.hpp"

namespace {

using velk::examples::ExpectIntervalHolds;

TEST(TandemExample, ReplicationsHoldTheProductForm) {
  const double lambda = 0.5, mu1 = 1.0, mu2 = 0.8;
  const auto rows = velk::examples::ReplicationStats(TANDEM_BINARY, VELK_STATS_BINARY, "--set NumberOfRuns=20",
                                                     "TANDEM.RPT", "TANDEM.DAT", 0.999);
  ExpectIntervalHolds(rows, "tally Time in line", 1 / (mu1 - lambda) + 1 / (mu2 - lambda));
  for (const auto& [station, mu] : {std::pair{"Station 1", mu1}, std::pair{"Station 2", mu2}}) {
    const double rho = lambda / mu;
    ExpectIntervalHolds(rows, std::string("time-average ") + station + " utilisation", rho);
    ExpectIntervalHolds(rows, std::string("time-average ") + station + " queue length", rho * rho / (1 - rho));
  }
}

}  // namespace
