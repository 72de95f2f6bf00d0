// Replications of a queueing model run in this process as a user runs them
// (`--batch --quiet --seed S --set NumberOfRuns=N`, through RunProgram), in a
// scratch directory of their own, and the Student-t confidence interval of a
// figure over the replications.
//
// The runs of one set-up are independent replications: run r draws from
// streams that depend on the seed, the stream number and r alone. Each run's
// initialisation destroys the processes left by the run before and restarts
// the resources and statistics, so a model's objects are made once, as
// locals of the test, and serve every run.
#pragma once

#include <gtest/gtest.h>

#include <boost/math/distributions/students_t.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "program/reset.hpp"
#include "tests/test_files.hpp"
#include "velk.hpp"

namespace velk::theory {

// What a model does at the framework's hooks.
struct Model {
  double endTime = 0;     // the end of each run
  int attributes = 0;     // NumAttributes, for an event-style model
  std::function<void()> start;                // each run's first processes and events, after its set-up
  std::function<void(std::int16_t)> event;    // the event routine of an event-style model
  std::function<void()> collect;              // at each run's end: its figures
};

namespace detail {
inline const Model* gModel = nullptr;
inline void Init() {
  Sim.EndTime = gModel->endTime;
  Sim.NumAttributes = static_cast<std::int16_t>(gModel->attributes);
  Sim.PrintDiscreteRelease = false;  // a line per event would make the report huge
  Sim.ProjectTitle = "THEORY";
}
inline void PreRun() {
  if (gModel->start) gModel->start();
}
inline void Event(std::int16_t code) {
  if (gModel->event) gModel->event(code);
}
inline void Summary() {
  if (gModel->collect) gModel->collect();
}
}  // namespace detail

// A fresh program state and a scratch directory for the runs' files.
class Replications : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    home_ = std::filesystem::current_path();
    dir_ = test_files::MakeScratchDir("velk_theory");
    ASSERT_FALSE(dir_.empty());
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    ResetAll();
    detail::gModel = nullptr;
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }

  // Makes runs replications of model under seed; true when the program ended
  // with exit status 0. Each call is a program start of its own: the project
  // defaults that begin the runs clear the calendar's pointer, which only
  // ResetAll lets the next start make again.
  static bool Run(const Model& model, int runs, std::uint64_t seed) {
    ResetAll();
    detail::gModel = &model;
    ModelDefinition m;
    m.programName = "theory";
    m.InitHook = detail::Init;
    m.PreRunHook = detail::PreRun;
    m.EventHook = detail::Event;
    m.SummaryHook = detail::Summary;
    m.reportFileName = "THEORY.RPT";
    m.dataFileName = "THEORY.DAT";
    std::string seedText = std::to_string(seed), runsText = "NumberOfRuns=" + std::to_string(runs);
    char prog[] = "theory", batch[] = "--batch", quiet[] = "--quiet", seedOpt[] = "--seed", set[] = "--set";
    std::vector<char*> argv{prog, batch, quiet, seedOpt, seedText.data(), set, runsText.data(), nullptr};
    const int status = RunProgram(static_cast<int>(argv.size()) - 1, argv.data(), m);
    detail::gModel = nullptr;
    return status == 0;
  }

 private:
  std::filesystem::path home_, dir_;
};

// The statistic of that name as the reports see it at this moment; a test
// failure when no statistic has that name.
inline StatisticView ViewOf(const std::string& name) {
  std::optional<StatisticView> found;
  ForEachStatistic([&](const StatisticView& v) {
    if (v.name == name && !found) found = v;
  });
  EXPECT_TRUE(found.has_value()) << "no statistic named \"" << name << "\"";
  return found.value_or(StatisticView{});
}
// Its mean (a tally's over its observations, a time average's over the time
// since the warm-up); 0 when it has none.
inline double MeanOf(const std::string& name) { return ViewOf(name).mean.value_or(0); }

// Every interval here is at 99%: a program of some twenty intervals passes
// them all with a correct framework far more often than at 95%, and the
// run lengths still make them a few percent of the value wide.
inline constexpr double kLevel = 0.99;

struct Interval {
  double mean = 0, half = 0;
};

// The two-sided Student-t interval of the mean of x (two or more values) at
// level: mean +- t(1 - (1 - level) / 2, n - 1) * sd / sqrt(n).
inline Interval StudentInterval(const std::vector<double>& x, double level = kLevel) {
  const double n = static_cast<double>(x.size());
  double sum = 0;
  for (const double v : x) sum += v;
  const double mean = sum / n;
  double squares = 0;
  for (const double v : x) squares += (v - mean) * (v - mean);
  const double sd = std::sqrt(squares / (n - 1));
  const boost::math::students_t t(n - 1);
  const double q = boost::math::quantile(boost::math::complement(t, (1 - level) / 2));
  return {mean, q * sd / std::sqrt(n)};
}

// The interval of the replications' values of a figure holds the theoretical
// value, and is no wider than maxRelative of it on either side (so that it
// would miss a fault that moves the figure by a few percent). The figures go
// to standard output, one line each.
inline void ExpectHolds(const std::string& what, const std::vector<double>& values, double theory,
                        double maxRelative = 0.04) {
  ASSERT_GE(values.size(), 2u) << what;
  const Interval i = StudentInterval(values);
  std::printf("[  figure  ] %-44s theory %9.5f  interval %9.5f +- %8.5f (%4.1f%%, %zu runs)\n", what.c_str(), theory,
              i.mean, i.half, 100 * i.half / std::fabs(theory), values.size());
  EXPECT_LE(std::fabs(i.mean - theory), i.half)
      << what << ": theory " << theory << " outside " << i.mean << " +- " << i.half;
  EXPECT_LE(i.half, maxRelative * std::fabs(theory))
      << what << ": the interval " << i.mean << " +- " << i.half << " is too wide to tell";
}

}  // namespace velk::theory
