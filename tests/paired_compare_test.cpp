// velk-stats on the results files of a real model, as a user makes them:
// the M/G/1 queue of mg1_model.cpp, deterministic against uniform(0, 2)
// services of mean 1 at the same arrivals (common random numbers), 30
// replications of each made as two seeds' files of 15 runs.
//
// Pollaczek-Khinchine gives the mean wait in line of an M/G/1 queue,
// Wq = lambda E[S^2] / (2 (1 - rho)), so the two laws' waits differ by
// lambda (E[Su^2] - E[Sd^2]) / (2 (1 - rho)) = lambda (4/3 - 1) / (2 (1 - rho)),
// their queues by lambda times that, and their utilisations not at all.
// The paired interval of each difference must hold it, and, the pairs
// sharing their arrivals, be narrower than the interval of two independent
// sets of runs. The seeds are fixed, so the result is too.
//
// The seeds' files pool without a warning, and a set extended later with
// --run pools with the runs before it into what one command making them all
// gives, to the last digit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;
using velk::test_files::ReadFile;

constexpr double kLambda = 0.5;  // rho = lambda E[S] = 0.5
constexpr const char* kSetUp = "--batch --quiet --set ArrivalRate=0.5 --set WarmUp=1000 --set EndTime=21000";

struct Result {
  int status = -1;
  std::string out, err;
};

// A CSV text's rows by column name (the texts here hold no quotes).
using Row = std::map<std::string, std::string>;
std::vector<Row> Rows(const std::string& csv) {
  std::istringstream in(csv);
  std::vector<std::vector<std::string>> cells;
  for (std::string line; std::getline(in, line);) {
    cells.emplace_back();
    std::istringstream l(line);
    for (std::string cell; std::getline(l, cell, ',');) cells.back().push_back(cell);
    if (!line.empty() && line.back() == ',') cells.back().emplace_back();
  }
  std::vector<Row> rows;
  for (std::size_t i = 1; i < cells.size(); ++i) {
    Row row;
    for (std::size_t j = 0; j < cells[0].size() && j < cells[i].size(); ++j) row[cells[0][j]] = cells[i][j];
    rows.push_back(row);
  }
  return rows;
}

const Row* Find(const std::vector<Row>& rows, const std::string& name, const std::string& service = "") {
  for (const Row& r : rows)
    if (r.at("name") == name && (service.empty() || r.at("Service") == service)) return &r;
  return nullptr;
}

class PairedComparison : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new fs::path(velk::test_files::MakeScratchDir("velk_paired"));
    ASSERT_FALSE(root_->empty());
    for (const char* service : {"0", "1"})
      for (const char* seed : {"11", "12"}) {
        const std::string name = std::string("s") + service + "-" + seed + ".csv";
        const Result r = Run(MODEL_BINARY, std::string(kSetUp) + " --set Service=" + service + " --seed " + seed +
                                               " --set NumberOfRuns=15 --results " + name);
        ASSERT_EQ(r.status, 0) << r.err;
      }
  }
  static void TearDownTestSuite() {
    fs::remove_all(*root_);
    delete root_;
  }

  // binary with args (shell words) in the scratch directory.
  static Result Run(const char* binary, const std::string& args) {
    const fs::path dir = *root_;
    const std::string cmd = "cd '" + dir.string() + "' && timeout 120 '" + binary + "' " + args + " >'" +
                            (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "' </dev/null";
    const int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(dir / "stdout"), ReadFile(dir / "stderr")};
  }
  static Result Stats(const std::string& args) { return Run(VELK_STATS_BINARY, args); }

  static constexpr const char* kFiles = "s0-11.csv s0-12.csv s1-11.csv s1-12.csv";
  static fs::path* root_;
};

fs::path* PairedComparison::root_ = nullptr;

double Number(const Row& row, const std::string& column) {
  const auto at = row.find(column);
  if (at == row.end() || at->second.empty()) {
    ADD_FAILURE() << "no " << column;
    return NAN;
  }
  return std::stod(at->second);
}

TEST_F(PairedComparison, TheDifferenceOfPollaczekKhinchineLiesInTheNarrowerPairedInterval) {
  const Result paired = Stats(std::string("--csv --compare Service ") + kFiles);
  ASSERT_EQ(paired.status, 0) << paired.err;
  EXPECT_EQ(paired.err, "");
  const Result apart = Stats(std::string("--csv ") + kFiles);
  ASSERT_EQ(apart.status, 0) << apart.err;
  EXPECT_EQ(apart.err, "");  // two seeds' files pool without a warning
  const std::vector<Row> differences = Rows(paired.out), groups = Rows(apart.out);

  const double rho = kLambda, wait = kLambda * (4.0 / 3 - 1) / (2 * (1 - rho));
  const struct {
    const char* name;
    double difference;
  } cases[] = {{"Server wait", wait}, {"Server queue length", kLambda * wait}, {"Server utilisation", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Row* d = Find(differences, c.name);
    ASSERT_NE(d, nullptr) << paired.out;
    EXPECT_EQ(d->at("Service"), "1");
    EXPECT_EQ(Number(*d, "pairs"), 30);
    const double mean = Number(*d, "mean_difference"), half = Number(*d, "half_width");
    EXPECT_LE(std::fabs(mean - c.difference), half) << mean << " +- " << half << " against " << c.difference;
    // Two independent sets of 30 runs: the half-width of the difference of
    // their means, with the t quantile of 29 degrees of freedom as each
    // set's own interval has it, is the root of the sum of their squares.
    const Row *base = Find(groups, c.name, "0"), *other = Find(groups, c.name, "1");
    ASSERT_TRUE(base && other) << apart.out;
    EXPECT_EQ(Number(*base, "runs"), 30);
    const double independent = std::hypot(Number(*base, "half_width"), Number(*other, "half_width"));
    EXPECT_LT(half, independent);
    // The pairs' difference is the groups' difference of means.
    EXPECT_NEAR(mean, Number(*other, "mean") - Number(*base, "mean"), 1e-12 * independent);
  }
}

// Runs 16 and 17 of seed 11, made later one at a time with a greater
// NumberOfRuns, pool with runs 1 to 15 into what 17 runs made at once give,
// byte for byte, whatever the order the files come in.
TEST_F(PairedComparison, ASetExtendedWithRunPoolsWithTheRunsBefore) {
  for (const char* run : {"16", "17"}) {
    const Result r = Run(MODEL_BINARY, std::string(kSetUp) + " --set Service=0 --seed 11 --set NumberOfRuns=17 --run " +
                                           run + " --results more" + run + ".csv");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const Result all =
      Run(MODEL_BINARY, std::string(kSetUp) + " --set Service=0 --seed 11 --set NumberOfRuns=17 --results all.csv");
  ASSERT_EQ(all.status, 0) << all.err;
  const Result whole = Stats("--csv all.csv");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const Result pooled = Stats("--csv more17.csv s0-11.csv more16.csv");
  ASSERT_EQ(pooled.status, 0) << pooled.err;
  EXPECT_EQ(pooled.err, "");
  EXPECT_EQ(pooled.out, whole.out);
  ASSERT_NE(Find(Rows(pooled.out), "Server wait"), nullptr) << pooled.out;
  EXPECT_EQ(Find(Rows(pooled.out), "Server wait")->at("runs"), "17");
}

}  // namespace
