// The same queue written in the two styles a resource serves: event routines
// that ask for a unit with Resource::Request (the calendar releases the
// request's code at the grant) and give it back with Release, and processes
// that co_await Seize. Drawing the gaps from stream 1, the services from
// stream 2 and the classes from stream 3, in the same order, the two must
// give every customer the same wait to the last bit, and the resource the
// same statistics: the grants happen in the same order at the same times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "replications.hpp"
#include "velk.hpp"

namespace velk::theory {
namespace {

constexpr int kCustomers = 2000;  // the customers compared, by number
constexpr int kRuns = 2;          // each style makes run 1 and run 2, each with its streams
constexpr std::uint64_t kSeed = 77;

struct StyleCase {
  const char* name;
  int servers;
  double lambda;        // arrivals a time unit
  double meanService;   // exponential
  double highFraction;  // of the customers, with priority 1 rather than 0 (none: 0)
  friend void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }
};

// What a run of either style leaves: each customer's wait, by number, and
// the resource's statistics at the run's end.
struct Outcome {
  std::vector<double> waits = std::vector<double>(kCustomers, std::numeric_limits<double>::quiet_NaN());
  long long grants = 0;
  double meanWait = 0, meanQueue = 0, meanUse = 0;
};

void Record(Outcome& o, double number, double wait) {
  const auto n = static_cast<long>(number);
  if (n >= 1 && n <= kCustomers) o.waits[static_cast<std::size_t>(n - 1)] = wait;
}

void Finish(Outcome& o, const Resource& r) {
  o.grants = r.Wait().Count();
  o.meanWait = r.Wait().Mean();
  o.meanQueue = r.Queue().Mean();
  o.meanUse = r.Utilisation().Mean();
}

double Priority(const StyleCase& c) { return c.highFraction > 0 && Stream(3).Bernoulli(c.highFraction) ? 1 : 0; }

// The process style.
Process Customer(Resource* r, StyleCase c, double number, double priority, Outcome* o) {
  const double arrived = TNOW;
  co_await r->Seize(priority);
  Record(*o, number, TNOW - arrived);
  co_await Hold(Stream(2).Exponential(c.meanService));
  r->Release();
}

Process Arrivals(Resource* r, StyleCase c, Outcome* o) {
  for (double number = 1;; ++number) {
    co_await Hold(Stream(1).Exponential(1 / c.lambda));
    Start(Customer(r, c, number, Priority(c), o));
  }
}

// The event style: attributes (customer number, arrival time).
constexpr std::int16_t kArrival = 1, kServiceStart = 2, kDeparture = 3;

class Styles : public Replications, public ::testing::WithParamInterface<StyleCase> {
 protected:
  // Both runs of one style.
  std::vector<Outcome> RunStyle(bool events) {
    const StyleCase& c = GetParam();
    Resource line("Line", c.servers);
    std::vector<Outcome> outcomes;
    outcomes.reserve(kRuns);  // the processes of a run keep a pointer to its outcome
    Model model;
    model.endTime = 1.5 * kCustomers / c.lambda;
    model.attributes = 2;
    if (events) {
      model.start = [&] { SCHEDUL(kArrival, Stream(1).Exponential(1 / c.lambda), {1, 0}); };
      model.event = [&](std::int16_t code) {
        switch (code) {
          case kArrival: {
            const double number = Attributes(1), arrived = TNOW;
            SCHEDUL(kArrival, Stream(1).Exponential(1 / c.lambda), {number + 1, 0});
            line.Request(kServiceStart, {number, arrived}, Priority(c));
            break;
          }
          case kServiceStart:
            Record(outcomes.back(), Attributes(1), TNOW - Attributes(2));
            SCHEDUL(kDeparture, Stream(2).Exponential(c.meanService));
            break;
          case kDeparture:
            line.Release();
            break;
        }
      };
    } else {
      model.start = [&] { Start(Arrivals(&line, c, &outcomes.back())); };
    }
    // The outcome of a run is made before its first event or process step.
    const auto start = model.start;
    model.start = [&outcomes, start] {
      outcomes.emplace_back();
      start();
    };
    model.collect = [&] { Finish(outcomes.back(), line); };
    EXPECT_TRUE(Run(model, kRuns, kSeed));
    return outcomes;
  }
};

TEST_P(Styles, EventRoutinesAndProcessesGiveTheSameWaits) {
  const std::vector<Outcome> events = RunStyle(true);
  const std::vector<Outcome> processes = RunStyle(false);
  ASSERT_EQ(events.size(), std::size_t(kRuns));
  ASSERT_EQ(processes.size(), std::size_t(kRuns));
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    const Outcome &e = events[std::size_t(run)], &p = processes[std::size_t(run)];
    // Every customer compared was served, and enough of them queued for the
    // order of the grants to matter.
    long waited = 0;
    for (const double w : e.waits) {
      ASSERT_FALSE(std::isnan(w));
      if (w > 0) ++waited;
    }
    EXPECT_GT(waited, kCustomers / 2);
    for (int n = 0; n < kCustomers; ++n)
      ASSERT_EQ(e.waits[std::size_t(n)], p.waits[std::size_t(n)]) << "customer " << n + 1;
    EXPECT_GT(e.grants, kCustomers);
    EXPECT_EQ(e.grants, p.grants);
    EXPECT_EQ(e.meanWait, p.meanWait);
    EXPECT_EQ(e.meanQueue, p.meanQueue);
    EXPECT_EQ(e.meanUse, p.meanUse);
  }
  // The two runs draw from streams of their own.
  EXPECT_NE(events[0].waits, events[1].waits);
}

INSTANTIATE_TEST_SUITE_P(TheorySameStreams, Styles,
                         ::testing::Values(StyleCase{"Mm1", 1, 0.9, 1.0, 0},
                                           StyleCase{"Mm2", 2, 1.8, 1.0, 0},
                                           StyleCase{"Mm1TwoPriorities", 1, 0.9, 1.0, 0.4}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velk::theory
