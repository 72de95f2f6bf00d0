// The bank_queue example run as a user runs it, each run in a fresh
// directory under one pinned clock: it must end by itself, release its
// events in time order (LEF at equal times), keep statistics that agree
// with the events it released (the set-up's warm-up included), sample its line every
// RecordDelta, draw its random times by the seed and the run alone, make
// each run alone as the set-up makes it, and settle where the M/M/1 queue's
// theory says over long runs.
#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp, setenv

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "example_run.hpp"

namespace {

namespace fs = std::filesystem;

using velk::examples::CsvRows;
using velk::examples::Figure;
using velk::examples::LinesStarting;
using velk::examples::Number;
using velk::examples::ReadFile;
using velk::examples::Row;
using velk::examples::RowsByName;
using velk::examples::Scratch;

// Every run writes the same dates and times, so files compare byte for byte.
class PinnedClock : public ::testing::Environment {
 public:
  void SetUp() override { setenv("SOURCE_DATE_EPOCH", "951868770", 1); }
};
::testing::Environment* const kPinnedClock = ::testing::AddGlobalTestEnvironment(new PinnedClock);

struct BankRun : velk::examples::ExampleRun {
  std::string results;  // the --results file
};

// Runs the bank with args after --batch in a fresh directory, with a results
// file.
BankRun Bank(const std::string& args) {
  Scratch s;
  const fs::path results = s.dir / "results.csv";
  BankRun r;
  static_cast<velk::examples::ExampleRun&>(r) =
      velk::examples::RunExample(BANK_BINARY, args + " --results '" + results.string() + "'", "BANK.RPT", "BANK.DAT");
  r.results = ReadFile(results);
  return r;
}

constexpr int kDeparture = 1, kArrival = 2, kClose = 3, kSample = 5, kService = 6;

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

// The data lines of a data file: the time and the customers in line.
struct Sample {
  double time, inLine;
};

std::vector<Sample> DataLines(const std::string& data) {
  std::vector<Sample> out;
  std::istringstream in(data);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == ';') continue;
    std::istringstream l(line);
    Sample s{};
    l >> s.time >> s.inLine;
    out.push_back(s);
  }
  return out;
}

// ---------------------------------------------------------------------------
// One run against its own release lines. The lines are replayed as the
// model's rules say: a single FIFO teller, the doors closing at EndTime
// (arrivals at it still get in), the statistics restarting at the set-up's
// warm-up time once the clock gets there (after the releases at that time,
// before the first later one; the warm-up has no release line of its own),
// a sample after the other events at its time, and the teller's
// grant (at an arrival to an idle teller or a departure with a line)
// followed by its SERVICE event at that same time. What the replay finds
// must be what the run reports.

struct Day {
  const char* args;
  double endTime, warmUp, every;
  bool doorsOpen;
};

void PrintTo(const Day& d, std::ostream* os) { *os << d.args; }

struct Replay {
  std::vector<double> waits, inBank;   // since the warm-up
  double queueArea = 0, busyArea = 0;  // since the warm-up
  double since = 0, end = 0;
  int longestLine = 0, turnedAway = 0, arrivalsIn = 0, departures = 0;
  bool warmedUp = false, arrivalPending = true;
  std::deque<double> grants;  // times of grants whose SERVICE event is still to come
  std::deque<double> line;
  bool busy = false;
  std::vector<Sample> samples;  // the line at each sample release
};

Replay ReplayReleases(const std::vector<Release>& releases, double warmUp) {
  Replay p;
  double servedArrival = 0, last = 0;
  bool closed = false;
  auto advance = [&](double t) {
    p.queueArea += double(p.line.size()) * (t - last);
    p.busyArea += (p.busy ? 1 : 0) * (t - last);
    last = t;
  };
  // The warm-up (0: none): what was collected before it is forgotten, and
  // the time averages start at it with the line as it is.
  auto warmUpBefore = [&](double t, bool atEnd) {
    if (p.warmedUp || !(warmUp > 0) || (atEnd ? warmUp > t : warmUp >= t)) return;
    advance(warmUp);
    p.warmedUp = true;
    p.waits.clear();
    p.inBank.clear();
    p.queueArea = p.busyArea = 0;
    p.since = warmUp;
    p.longestLine = int(p.line.size());
  };
  auto start = [&](double arrived, double t) {
    p.busy = true;
    servedArrival = arrived;
    p.waits.push_back(t - arrived);
    p.grants.push_back(t);
  };
  for (const Release& r : releases) {
    warmUpBefore(r.time, false);
    advance(r.time);
    switch (r.code) {
      case kArrival:
        if (closed) {
          ++p.turnedAway;
          p.arrivalPending = false;  // a turned-away customer brings on no other
          break;
        }
        ++p.arrivalsIn;
        if (!p.busy) {
          start(r.time, r.time);
        } else {
          p.line.push_back(r.time);
          p.longestLine = std::max(p.longestLine, int(p.line.size()));
        }
        break;
      case kDeparture:
        ++p.departures;
        p.inBank.push_back(r.time - servedArrival);
        p.busy = false;
        if (!p.line.empty()) {
          start(p.line.front(), r.time);
          p.line.pop_front();
        }
        break;
      case kClose:
        closed = true;
        break;
      case kSample:
        p.samples.push_back({r.time, double(p.line.size())});
        break;
      case kService:
        if (p.grants.empty()) {
          ADD_FAILURE() << "a service at " << r.time << " without a grant";
        } else {
          EXPECT_EQ(p.grants.front(), r.time);
          p.grants.pop_front();
        }
        break;
      default:
        ADD_FAILURE() << "event code " << r.code << " at " << r.time;
    }
  }
  const double end = last;
  warmUpBefore(end, true);
  p.end = end;
  return p;
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / double(v.size());
}

double StdDev(const std::vector<double>& v) {
  const double m = Mean(v);
  double sq = 0;
  for (double x : v) sq += (x - m) * (x - m);
  return std::sqrt(sq / double(v.size() - 1));
}

class BankSetUps : public ::testing::TestWithParam<Day> {
 protected:
  static const BankRun& RunOf(const Day& c) {
    static std::map<std::string, BankRun> runs;
    auto at = runs.find(c.args);
    if (at == runs.end()) at = runs.emplace(c.args, Bank(std::string("--set PrintDiscreteRelease=1 ") + c.args)).first;
    return at->second;
  }
};

// A working day with a warm-up, the doors kept open past a warm-up that
// never comes, and a long day of another seed with samples that fall
// between the minutes.
INSTANTIATE_TEST_SUITE_P(
    Days, BankSetUps,
    ::testing::Values(Day{"--set WarmUp=20", 60, 20, 1, false},
                      Day{"--set EndTime=30 --set 'XX(2)=1' --set WarmUp=45 --set RecordDelta=0.5", 30, 45, 0.5, true},
                      Day{"--seed 3 --set EndTime=240 --set WarmUp=100 --set RecordDelta=7.5", 240, 100, 7.5, false}));

TEST_P(BankSetUps, EndsByItselfWithStatusZero) {
  const BankRun& run = RunOf(GetParam());
  EXPECT_EQ(run.status, 0) << run.errors;
}

TEST_P(BankSetUps, ConsoleShowsTheSameReleaseLines) {
  const BankRun& run = RunOf(GetParam());
  EXPECT_FALSE(LinesStarting(run.report, " DISCRETE EVENT:", "\r\n").empty());
  EXPECT_EQ(LinesStarting(run.console, " DISCRETE EVENT:", "\r\n"),
            LinesStarting(run.report, " DISCRETE EVENT:", "\r\n"));
}

// Customer 1 at minute 0; times never go back, and equal times rank LEF;
// the doors close once, at EndTime (or never, kept open); the samples come
// every RecordDelta from 0. The warm-up is no event: every release is one
// of the bank's codes (the replay below refuses any other).
TEST_P(BankSetUps, ReleasesGoInTimeOrderWithEachEventAtItsTime) {
  const Day& c = GetParam();
  const std::vector<Release> r = Releases(RunOf(c).report);
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(r.front().code, kArrival);
  EXPECT_EQ(r.front().time, 0);
  std::vector<double> closes, samples;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(r[i - 1].time, r[i].time) << i;
      if (r[i - 1].time == r[i].time) {
        EXPECT_LT(r[i - 1].code, r[i].code) << i;
      }
    }
    if (r[i].code == kClose) closes.push_back(r[i].time);
    if (r[i].code == kSample) samples.push_back(r[i].time);
  }
  EXPECT_EQ(closes, c.doorsOpen ? std::vector<double>{} : std::vector<double>{c.endTime});
  const double end = r.back().time;
  ASSERT_EQ(samples.size(), std::size_t(std::floor(end / c.every)) + 1);
  for (std::size_t k = 0; k < samples.size(); ++k) EXPECT_NEAR(samples[k], double(k) * c.every, 5e-5) << k;
  // Open doors end the run by EndTime; closed ones once the last customer
  // is out, which is at the close when the teller is idle then.
  if (c.doorsOpen) {
    EXPECT_LE(end, c.endTime);
  } else {
    EXPECT_GE(end, c.endTime);
  }
}

// The summary, the model's lines and the statistics against the replay.
// Times of the release lines carry 4 decimals, so a value computed from
// them is within 1e-4 of the run's for a difference of two times (2e-4
// for a spread of such differences); a time average within 1e-4 per change
// over the time covered.
TEST_P(BankSetUps, ResultsAgreeWithTheReleasedEvents) {
  const Day& c = GetParam();
  const BankRun& run = RunOf(c);
  const std::vector<Release> r = Releases(run.report);
  const Replay p = ReplayReleases(r, c.warmUp);
  const std::string& rpt = run.report;
  // The warm-up of the days that get to it.
  EXPECT_EQ(p.warmedUp, c.warmUp <= p.end);

  // Every customer let in is served, unless the doors stayed open.
  if (!c.doorsOpen) {
    EXPECT_EQ(p.departures, p.arrivalsIn);
    EXPECT_LE(p.turnedAway, 1);
  }
  // Left on the calendar: the next sample and, unless a customer was turned
  // away, the next arrival; the departure of whoever is at the teller. The
  // warm-up has no entry, made or not.
  const int remaining = 1 + (p.arrivalPending ? 1 : 0) + (p.busy ? 1 : 0);
  EXPECT_EQ(Figure(rpt, "NUMBER OF EVENTS EXECUTED"), double(r.size()));
  EXPECT_EQ(Figure(rpt, "NUMBER OF EVENTS REMAINING"), remaining);
  EXPECT_EQ(Figure(rpt, "NUMBER OF EVENTS SCHEDULED"), double(r.size() + remaining));
  EXPECT_NEAR(Figure(rpt, "SIM-TIME AT COMPLETION:"), p.end, 5e-5);
  EXPECT_EQ(Figure(rpt, "CUSTOMERS TURNED AWAY"), p.turnedAway);
  EXPECT_EQ(Figure(rpt, "STILL IN THE BANK"), double(p.line.size() + (p.busy ? 1 : 0)));

  const auto rows = RowsByName(run.results);
  // The results carry the warm-up as the set-up gave it, in its own column.
  ASSERT_TRUE(rows.count("tally Teller wait"));
  EXPECT_EQ(Number(rows.at("tally Teller wait"), "WarmUp"), c.warmUp);
  struct TallyCase {
    const char* name;
    const std::vector<double>& values;
  };
  for (const TallyCase& t : {TallyCase{"Teller wait", p.waits}, TallyCase{"Time in bank", p.inBank}}) {
    SCOPED_TRACE(t.name);
    ASSERT_TRUE(rows.count(std::string("tally ") + t.name));
    const Row& row = rows.at(std::string("tally ") + t.name);
    ASSERT_GE(t.values.size(), 2u);
    EXPECT_EQ(Number(row, "count"), double(t.values.size()));
    EXPECT_NEAR(Number(row, "mean"), Mean(t.values), 2e-4);
    EXPECT_NEAR(Number(row, "sd"), StdDev(t.values), 2e-4);
    EXPECT_NEAR(Number(row, "min"), *std::min_element(t.values.begin(), t.values.end()), 2e-4);
    EXPECT_NEAR(Number(row, "max"), *std::max_element(t.values.begin(), t.values.end()), 2e-4);
  }
  const double covered = p.end - p.since;
  const double tol = 1e-4 * double(r.size()) / covered;
  const Row& queue = rows.at("time-average Teller queue length");
  EXPECT_NEAR(Number(queue, "time"), covered, 2e-4);
  EXPECT_NEAR(Number(queue, "mean"), p.queueArea / covered, tol);
  EXPECT_EQ(Number(queue, "max"), p.longestLine);
  const Row& busy = rows.at("time-average Teller utilisation");
  EXPECT_NEAR(Number(busy, "mean"), p.busyArea / covered, tol);
  // The report's statistics section shows the same figures.
  EXPECT_EQ(Figure(rpt.substr(rpt.find("**STATISTICS**")), "Teller wait"), double(p.waits.size()));
}

// The data file has a line at each sample: its time and the customers in
// line as the events at that time left them.
TEST_P(BankSetUps, DataFileRecordsTheLineAtEachSample) {
  const BankRun& run = RunOf(GetParam());
  const Replay p = ReplayReleases(Releases(run.report), GetParam().warmUp);
  const std::vector<Sample> lines = DataLines(run.data);
  ASSERT_EQ(lines.size(), p.samples.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NEAR(lines[i].time, p.samples[i].time, 5e-5) << i;
    EXPECT_EQ(lines[i].inLine, p.samples[i].inLine) << i;
  }
}

// ---------------------------------------------------------------------------
// The set-up.

// No release lines unless the set-up asks for them; they change nothing
// else the run writes but the process report.
TEST(BankQueueSetUp, ReleaseLinesOnlyWhenTheSetUpAsksForThem) {
  const BankRun quiet = Bank(""), loud = Bank("--set PrintDiscreteRelease=1");
  ASSERT_EQ(quiet.status, 0) << quiet.errors;
  ASSERT_EQ(loud.status, 0) << loud.errors;
  EXPECT_TRUE(LinesStarting(quiet.report, " DISCRETE EVENT:").empty());
  EXPECT_TRUE(LinesStarting(quiet.console, " DISCRETE EVENT:").empty());
  EXPECT_FALSE(LinesStarting(loud.report, " DISCRETE EVENT:").empty());
  EXPECT_EQ(quiet.data, loud.data);
  const std::string stats = "BANK TELLER RESULTS";
  EXPECT_EQ(quiet.report.substr(quiet.report.find(stats)), loud.report.substr(loud.report.find(stats)));
}

// What the bank cannot run as asked is refused where it is met, as a
// run-time error: a sampling interval that cannot move the clock (rather
// than sampling at one time for ever), and the warm-up time in XX(1), where
// the bank kept it before the framework had one (rather than running
// without the warm-up a kept configuration file or script asks for).
TEST(BankQueueSetUp, SetUpsItCannotRunAsAskedAreRunTimeErrors) {
  struct Refused {
    const char* args;
    const char* line;
  };
  for (const Refused& c :
       {Refused{"--set RecordDelta=0", "bank_queue: run-time error: RecordDelta is 0: the samples would not move on from 0"},
        Refused{"--set 'XX(1)=20'", "bank_queue: run-time error: XX(1) is 20: the bank's warm-up time is WarmUp now "
                                    "(--set WarmUp=20), and XX(1) must be 0"}}) {
    const BankRun run = Bank(c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_NE(run.errors.find(c.line), std::string::npos) << run.errors;
  }
}

// ---------------------------------------------------------------------------
// The seed and the runs.

// One seed gives the same files byte for byte; another seed other ones; the
// default seed is 12345.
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
    EXPECT_EQ(a.report == b.report, p.same) << p.a << " / " << p.b;
    EXPECT_EQ(a.data == b.data, p.same) << p.a << " / " << p.b;
  }
}

// The pieces of text that begin where marker begins, the first one at the
// first marker.
std::vector<std::string> Split(const std::string& text, const std::string& marker) {
  std::vector<std::string> parts;
  for (std::size_t at = text.find(marker); at != std::string::npos;) {
    const std::size_t next = text.find(marker, at + 1);
    parts.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return parts;
}

// Each run's report: from the empty lines before its echo report to its
// statistics.
std::vector<std::string> ReportsOf(const std::string& report) {
  return Split(report, "\r\n\r\n                            V E L K   E C H O   R E P O R T");
}

// Each run's block of the data file: its header and its lines.
std::vector<std::string> DataBlocksOf(const std::string& data) { return Split(data, ";$HEADER"); }

// The results rows of run r, whole.
std::vector<std::string> ResultsOfRun(const std::string& results, int r) {
  std::vector<std::string> rows;
  std::istringstream in(results);
  const std::string prefix = "bank_queue," + std::to_string(r) + ",";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) rows.push_back(line);
  return rows;
}

// The runs of a set-up are replications of their own: a run draws the same
// whatever the runs before it drew, and each run made alone (--run R) writes
// what that run writes among the others: its report, its data lines and its
// results rows.
TEST(BankQueueSeeds, EachRunMadeAloneIsThatRunOfTheSetUp) {
  const std::string setUp = "--set NumberOfRuns=8 --set WarmUp=10";
  const BankRun whole = Bank(setUp);
  ASSERT_EQ(whole.status, 0) << whole.errors;
  const std::vector<std::string> reports = ReportsOf(whole.report), data = DataBlocksOf(whole.data);
  ASSERT_EQ(reports.size(), 8u);
  ASSERT_EQ(data.size(), 8u);
  EXPECT_EQ(std::set<std::string>(data.begin(), data.end()).size(), 8u);
  for (int r : {5, 1, 8}) {
    SCOPED_TRACE(r);
    const BankRun alone = Bank(setUp + " --run " + std::to_string(r));
    ASSERT_EQ(alone.status, 0) << alone.errors;
    const auto i = std::size_t(r - 1);
    EXPECT_EQ(ReportsOf(alone.report), std::vector<std::string>{reports[i]});
    EXPECT_EQ(DataBlocksOf(alone.data), std::vector<std::string>{data[i]});
    const std::vector<std::string> rows = ResultsOfRun(whole.results, r);
    EXPECT_EQ(rows.size(), 5u);  // four statistics and the recorded column
    EXPECT_EQ(ResultsOfRun(alone.results, r), rows);
    EXPECT_EQ(CsvRows(alone.results).size(), rows.size() + 1);  // nothing but the header beside
  }
  // Run 1 of the set-up is the run made alone.
  const BankRun one = Bank("--set WarmUp=10");
  EXPECT_EQ(one.report, reports[0]);
  EXPECT_EQ(one.data, data[0]);
}

// ---------------------------------------------------------------------------
// The long run: the doors kept open, a warm-up of 2000 minutes from the
// empty bank, then 200000 minutes (some 100000 customers) a replication, 20
// replications. With arrivals every 2 minutes (lambda = 0.5) and services
// of 1.5 (mu = 2/3), rho = 0.75: the mean wait in line is
// Wq = rho / (mu - lambda) = 4.5, the time in the bank W = Wq + 1.5 = 6,
// the line Lq = lambda Wq = 2.25 and the teller busy rho = 0.75 of the time.
// velk-stats' 99.9% Student-t interval over the replications must hold each
// and be narrow (within 4% of the value). The seed is fixed, so the result
// is too; with this set-up the intervals held for the seeds 1 to 60 and
// 12345, the mean never more than 0.86 half-widths from the theory.
TEST(BankQueueLongRun, ReplicationsHoldTheTheoryOfTheQueue) {
  const BankRun run = Bank(
      "--quiet --set NumberOfRuns=20 --set 'XX(2)=1' --set WarmUp=2000 --set EndTime=202000 --set RecordDelta=10000");
  ASSERT_EQ(run.status, 0) << run.errors;
  Scratch s;
  const fs::path results = s.dir / "results.csv", table = s.dir / "table.csv";
  { std::ofstream(results, std::ios::binary) << run.results; }
  const std::string cmd = std::string("'") + VELK_STATS_BINARY + "' --csv --level 0.999 '" + results.string() +
                          "' >'" + table.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const auto rows = RowsByName(ReadFile(table));
  struct Theory {
    const char* group;
    double value;
  };
  for (const Theory& t : {Theory{"tally Teller wait", 4.5}, Theory{"tally Time in bank", 6},
                          Theory{"time-average Teller queue length", 2.25},
                          Theory{"time-average Teller utilisation", 0.75}}) {
    SCOPED_TRACE(t.group);
    ASSERT_TRUE(rows.count(t.group));
    const Row& row = rows.at(t.group);
    EXPECT_EQ(Number(row, "runs"), 20);
    const double mean = Number(row, "mean"), half = Number(row, "half_width");
    EXPECT_LE(std::fabs(mean - t.value), half) << mean << " +- " << half;
    EXPECT_LT(half, 0.04 * t.value);
  }
}

}  // namespace
