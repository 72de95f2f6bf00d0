// The tank example run as a user runs it: the level drains as h0 exp(-k t),
// so each low mark comes ln(h0 / h1) / k after the filling before it, and
// the pump, waiting for that state event, refills the tank PumpStart later.
// The release lines' times must follow, for the defaults and for a set-up
// given by parameter names.
//
// How close: the integrator works to 1e-9 (relative and absolute), and a
// crossing is released at the step that lands the level in the band of
// 1e-7 m below the mark: at the mark's speed k h1 that is at most
// 1e-7 / (k h1) late; the release line prints 7 decimals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "example_run.hpp"

namespace {

using velk::examples::Figure;
using velk::examples::LinesStarting;

const std::string kRelease = " THRESHOLD CROSSED, S.EVENT TYPE(  1) RELEASED AT ";

struct Tank {
  const char* args;
  double k, full, low, pumpStart, endTime;
};

void PrintTo(const Tank& t, std::ostream* os) { *os << t.args; }

class TankSetUps : public ::testing::TestWithParam<Tank> {};

INSTANTIATE_TEST_SUITE_P(Tanks, TankSetUps,
                         ::testing::Values(Tank{"", 0.25, 8, 2, 0.5, 40},
                                           Tank{"--set Drain=0.5 --set Low=1 --set PumpStart=0 --set EndTime=12", 0.5,
                                                8, 1, 0, 12}));

TEST_P(TankSetUps, LowMarksComeWhenTheLevelsSay) {
  const Tank& t = GetParam();
  const auto run = velk::examples::RunExample(TANK_BINARY, "--quiet " + std::string(t.args), "TANK.RPT", "TANK.DAT");
  ASSERT_EQ(run.status, 0) << run.errors;
  const double drainTime = std::log(t.full / t.low) / t.k;
  const double late = 1e-7 / (t.k * t.low) + 5e-8 + 1e-9;
  std::vector<double> expected;
  for (double at = drainTime; at <= t.endTime; at += drainTime + t.pumpStart) expected.push_back(at);
  const std::vector<std::string> lines = LinesStarting(run.report, kRelease);
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double at = std::stod(lines[i].substr(kRelease.size()));
    // Each filling starts the clock again, so the error does not pile up.
    EXPECT_NEAR(at, expected[i], late * double(i + 1)) << i;
  }
  const std::string stats = run.report.substr(run.report.find("**STATISTICS**"));
  EXPECT_EQ(Figure(stats, "Time to low"), double(expected.size()));
}

}  // namespace
