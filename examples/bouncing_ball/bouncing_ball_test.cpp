// The bouncing_ball example run as a user runs it, in a fresh directory: the
// first impact comes when a fall from h under g takes, sqrt(2h/g), and each
// flight after a bounce is 0.8 times as long as the one before, both read
// from the release lines of the report.
//
// How close: the integrator is exact for a constant acceleration (the height
// is a polynomial of degree 2 within each step, which the fifth-order result
// follows exactly) but for the rounding of the 6-byte reals, some 1e-11 s
// here. The state-event location is what counts: a crossing is released at
// the step that lands the height in the band [-w, 0] below the floor, w the
// tolerance 1.0E-6 m, so an impact at speed v is released up to w / v late
// and the bounce starts up to w below the floor; and the release line shows
// the time to 7 decimals, 5e-8 s either way.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "example_run.hpp"
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kH = 10, kG = 9.81, kRestitution = 0.8;
constexpr double kBand = 1.0E-6;    // the state event's tolerance, m
constexpr double kPrinted = 5E-8;   // half the last decimal of a release time, s
constexpr double kEndTime = 10;

using velk::examples::Figure;
using velk::examples::LinesStarting;
using velk::examples::ReadFile;

using BallRun = velk::examples::ExampleRun;

BallRun Ball(const std::string& args) {
  return velk::examples::RunExample(BALL_BINARY, args, "BALL.RPT", "BALL.DAT");
}

const std::string kRelease = " THRESHOLD CROSSED, S.EVENT TYPE(  1) RELEASED AT ";

// The release times of the bounces, from the report's release lines.
std::vector<double> Impacts(const std::string& report) {
  std::vector<double> times;
  for (const std::string& line : LinesStarting(report, kRelease))
    times.push_back(std::stod(line.substr(kRelease.size())));
  return times;
}

class BouncingBall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run_ = Ball(""); }
  static inline BallRun run_;
};

TEST_F(BouncingBall, EndsAtItsEndTimeWithStatusZero) {
  EXPECT_EQ(run_.status, 0) << run_.errors;
  EXPECT_EQ(run_.errors, "");
  EXPECT_NEAR(Figure(run_.report, "SIM-TIME AT COMPLETION:"), kEndTime, 0.05);
  // No step had to be taken past the error limits.
  EXPECT_EQ(run_.report.find("LOCAL ERROR EXCEEDED"), std::string::npos);
}

// The first impact: the release is never early, and late by at most the
// band over the speed of the fall, sqrt(2gh).
TEST_F(BouncingBall, TheFirstImpactComesAfterTheTimeOfAFreeFall) {
  const std::vector<double> t = Impacts(run_.report);
  ASSERT_FALSE(t.empty()) << run_.report;
  const double fall = std::sqrt(2 * kH / kG), speed = std::sqrt(2 * kG * kH);
  EXPECT_GE(t[0], fall - kPrinted);
  EXPECT_LE(t[0], fall + kBand / speed + kPrinted);
}

// Flight j (from impact j to j + 1) against 0.8 times flight j - 1. Each of
// the three impacts is up to w / v late, the bounces start up to w below the
// floor (a flight longer by up to w / v, and a faster next impact), and the
// three times are printed to 5e-8 s: seven times w / v, with v the slowest
// impact speed of the three (g times half the later flight), and 3.6 times
// the rounding.
TEST_F(BouncingBall, EachFlightIsPointEightOfTheOneBefore) {
  const std::vector<double> t = Impacts(run_.report);
  // Impacts at 9 - 8 * 0.8^j times the first fall, until 10 s.
  ASSERT_EQ(t.size(), 7u) << run_.report;
  for (std::size_t j = 2; j < t.size(); ++j) {
    const double before = t[j - 1] - t[j - 2], flight = t[j] - t[j - 1];
    const double slowest = kG * flight / 2;
    EXPECT_NEAR(flight, kRestitution * before, 7 * kBand / slowest + 3.6 * kPrinted) << "flight " << j;
  }
  // The first flight against the speed of the fall.
  EXPECT_NEAR(t[1] - t[0], 2 * kRestitution * std::sqrt(2 * kG * kH) / kG,
              7 * kBand / (kRestitution * std::sqrt(2 * kG * kH)) + 2 * kPrinted);
}

// The console shows the same release lines, the summary counts them and the
// model's own line too; the data file has a line at each release, written
// before the event routine: the height on the floor (within the band) and the
// ball still going down.
TEST_F(BouncingBall, ReportConsoleAndDataAgreeOnTheBounces) {
  const std::vector<std::string> lines = LinesStarting(run_.report, kRelease);
  EXPECT_EQ(LinesStarting(run_.console, kRelease), lines);
  const double n = static_cast<double>(lines.size());
  EXPECT_EQ(Figure(run_.report, "NUMBER OF S.EVENTS EXECUTED"), n);
  EXPECT_EQ(Figure(run_.report, "BOUNCES"), n);
  std::vector<std::vector<double>> rows;
  std::istringstream in(run_.data);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == ';') continue;
    std::istringstream l(line);
    double time = 0, height = 0, velocity = 0;
    l >> time >> height >> velocity;
    rows.push_back({time, height, velocity});
  }
  for (const double impact : Impacts(run_.report)) {
    bool found = false;
    for (const auto& r : rows)
      if (std::fabs(r[0] - impact) < 1E-6) {
        found = true;
        EXPECT_LE(std::fabs(r[1]), kBand + 5E-7) << impact;  // 6 decimals
        EXPECT_LT(r[2], 0) << impact;
      }
    EXPECT_TRUE(found) << impact;
  }
}

}  // namespace
