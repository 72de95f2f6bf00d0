// The bank_queue example run as a user runs it, each run in a fresh
// directory: it must end by itself, release its events in time order (LEF at
// equal times), keep its accounts consistent with the events it released,
// and draw its random times by the seed and the run alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "example_run.hpp"

namespace {

namespace fs = std::filesystem;

using velk::examples::Figure;
using velk::examples::LinesStarting;
using velk::examples::ReadFile;

// The text without its lines that hold today's date or the time of day.
std::string WithoutClock(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find("DATE:") == std::string::npos && line.rfind("; TITLE:", 0) != 0 && line.rfind("; Date :", 0) != 0 &&
        line.rfind("; Time :", 0) != 0)
      out += line + "\n";
  return out;
}

using BankRun = velk::examples::ExampleRun;

// Runs the bank with args after --batch in a fresh directory.
BankRun Bank(const std::string& args) {
  return velk::examples::RunExample(BANK_BINARY, args, "BANK.RPT", "BANK.DAT");
}

// A release line: " DISCRETE EVENT:   2 RELEASED AT      12.0000".
struct Release {
  int code;
  double time;
};

std::vector<Release> Releases(const std::string& text) {
  std::vector<Release> out;
  for (const std::string& line : LinesStarting(text, " DISCRETE EVENT:", "\r\n")) {
    std::istringstream in(line.substr(16));
    Release r{};
    std::string released, at;
    in >> r.code >> released >> at >> r.time;
    out.push_back(r);
  }
  return out;
}

constexpr double kClosingTime = 60;
constexpr int kDeparture = 1, kArrival = 2, kClose = 3;

class BankQueue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run_ = Bank(""); }
  static inline BankRun run_;
};

TEST_F(BankQueue, EndsByItselfWithStatusZero) { EXPECT_EQ(run_.status, 0) << run_.errors; }

TEST_F(BankQueue, ConsoleShowsTheSameReleaseLines) {
  EXPECT_FALSE(LinesStarting(run_.report, " DISCRETE EVENT:", "\r\n").empty());
  EXPECT_EQ(LinesStarting(run_.console, " DISCRETE EVENT:", "\r\n"),
            LinesStarting(run_.report, " DISCRETE EVENT:", "\r\n"));
}

// Customer 1 at minute 0, the doors closed once at 60, the last customer's
// departure last; times never go back, and equal times rank LEF.
TEST_F(BankQueue, ReleasesGoInTimeOrderFromTheFirstArrivalToTheLastDeparture) {
  const std::vector<Release> r = Releases(run_.report);
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(r.front().code, kArrival);
  EXPECT_EQ(r.front().time, 0);
  EXPECT_EQ(r.back().code, kDeparture);
  EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const Release& e) { return e.code == kClose; }), 1);
  for (std::size_t i = 1; i < r.size(); ++i) {
    EXPECT_LE(r[i - 1].time, r[i].time) << i;
    if (r[i - 1].time == r[i].time) {
      EXPECT_LT(r[i - 1].code, r[i].code) << i;
    }
    if (r[i].code == kClose) {
      EXPECT_EQ(r[i].time, kClosingTime);
    }
  }
}

// The summary and the model's results against the events released: every
// arrival before the close is served, the first after it is turned away
// (and brings on no other); the waits and times in the bank of a single
// FIFO teller follow from the arrival and departure times.
TEST_F(BankQueue, ResultsAgreeWithTheReleasedEvents) {
  const std::vector<Release> r = Releases(run_.report);
  std::vector<double> arrivals, departures;
  int turnedAway = 0;
  for (const Release& e : r) {
    if (e.code == kArrival) (e.time <= kClosingTime ? arrivals.push_back(e.time) : void(++turnedAway));
    if (e.code == kDeparture) departures.push_back(e.time);
  }
  ASSERT_EQ(arrivals.size(), departures.size());
  double wait = 0, inBank = 0;
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    const double start = i == 0 ? arrivals[0] : std::max(arrivals[i], departures[i - 1]);
    wait += start - arrivals[i];
    inBank += departures[i] - arrivals[i];
  }
  const double served = static_cast<double>(arrivals.size());
  const std::string& rpt = run_.report;
  EXPECT_EQ(Figure(rpt, "NUMBER OF EVENTS SCHEDULED"), static_cast<double>(r.size()));
  EXPECT_EQ(Figure(rpt, "NUMBER OF EVENTS EXECUTED"), static_cast<double>(r.size()));
  EXPECT_EQ(Figure(rpt, "NUMBER OF EVENTS REMAINING"), 0);
  EXPECT_NEAR(Figure(rpt, "SIM-TIME AT COMPLETION:"), r.back().time, 5e-5);
  EXPECT_EQ(Figure(rpt, "CUSTOMERS SERVED"), served);
  EXPECT_EQ(turnedAway, 1);
  EXPECT_EQ(Figure(rpt, "CUSTOMERS TURNED AWAY"), 1);
  // The times of the release lines carry 4 decimals.
  EXPECT_NEAR(Figure(rpt, "MEAN WAIT IN LINE"), wait / served, 2e-4);
  EXPECT_NEAR(Figure(rpt, "MEAN TIME IN BANK"), inBank / served, 2e-4);
}

// The data file has a line after each event: the time and the customers in
// line, whose largest is the longest line of the results.
TEST_F(BankQueue, DataFileRecordsTheLineAfterEachEvent) {
  std::istringstream in(run_.data);
  std::vector<double> times, inLine;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == ';') continue;
    std::istringstream l(line);
    double t = 0, n = 0;
    l >> t >> n;
    times.push_back(t);
    inLine.push_back(n);
  }
  EXPECT_EQ(times.size(), Releases(run_.report).size());
  ASSERT_FALSE(inLine.empty());
  EXPECT_EQ(*std::max_element(inLine.begin(), inLine.end()), Figure(run_.report, "LONGEST WAITING LINE"));
  EXPECT_EQ(inLine.back(), 0);
}

// ---------------------------------------------------------------------------
// The seed and the runs.

// One seed gives the same files (but for the clock's lines); another seed
// other ones; the default seed is 12345.
TEST(BankQueueSeeds, TheSeedDecidesTheFiles) {
  struct Pair {
    const char *a, *b;
    bool same;
  };
  for (const Pair& p : std::vector<Pair>{{"--seed 7", "--seed 7", true},
                                         {"--seed 7", "--seed 8", false},
                                         {"", "--seed 12345", true},
                                         {"--seed 0", "--seed 18446744073709551615", false}}) {
    const BankRun a = Bank(p.a), b = Bank(p.b);
    ASSERT_EQ(a.status, 0) << p.a << a.errors;
    ASSERT_EQ(b.status, 0) << p.b << b.errors;
    EXPECT_EQ(WithoutClock(a.report) == WithoutClock(b.report), p.same) << p.a << " / " << p.b;
    EXPECT_EQ(WithoutClock(a.data) == WithoutClock(b.data), p.same) << p.a << " / " << p.b;
  }
}

// The release lines and results of each run of a report, run 1 first.
std::vector<std::string> RunsOf(const std::string& report) {
  const std::string echo = "V E L K   E C H O   R E P O R T";
  std::vector<std::string> runs;
  for (std::size_t at = report.find(echo); at != std::string::npos;) {
    const std::size_t next = report.find(echo, at + 1);
    const std::string run = report.substr(at, next == std::string::npos ? std::string::npos : next - at);
    std::string kept;
    for (const std::string& l : LinesStarting(run, " DISCRETE EVENT:", "\r\n")) kept += l + "\n";
    const std::size_t results = run.find("BANK TELLER RESULTS"), last = run.find("MEAN TIME IN BANK", results);
    kept += run.substr(results, run.find("\r\n", last) - results);
    runs.push_back(kept);
    at = next;
  }
  return runs;
}

// The runs of a set-up are replications of their own: a run draws the same
// whatever the runs before it drew, as each run made alone (--run R) shows.
TEST(BankQueueSeeds, EachRunOfASetUpDrawsFromItsOwnStreams) {
  const BankRun whole = Bank("--set NumberOfRuns=3");
  ASSERT_EQ(whole.status, 0) << whole.errors;
  const std::vector<std::string> w = RunsOf(whole.report);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(std::set<std::string>(w.begin(), w.end()).size(), 3u);
  for (int r = 1; r <= 3; ++r) {
    const BankRun alone = Bank("--set NumberOfRuns=3 --run " + std::to_string(r));
    ASSERT_EQ(alone.status, 0) << alone.errors;
    EXPECT_EQ(RunsOf(alone.report), std::vector<std::string>{w[static_cast<std::size_t>(r - 1)]}) << r;
  }
  // Run 1 of the set-up is the run made alone.
  EXPECT_EQ(RunsOf(Bank("").report), std::vector<std::string>{w[0]});
}

}  // namespace
