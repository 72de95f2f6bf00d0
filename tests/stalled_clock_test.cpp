// A run whose clock cannot move on: an event that schedules itself again at
// dt = 0, or a process that holds for 0 for ever. The run stops with a
// run-time error after the model's bound of releases at one time, naming the
// code and the time (exit status 1); bursts up to the bound, at one time or
// at several, run as before. Each model gives up by itself after ten times
// the bound, so that a run the bound does not stop ends (and fails the test)
// instead of hanging.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "process_model.hpp"

namespace velk::process_test {
namespace {

constexpr long kBound = 1000;
constexpr long kGiveUp = 10 * kBound;
constexpr std::int16_t kSample = 5;

long gReleases = 0;

// An event routine that puts its code back at dt while it has releases left.
void Again(std::int16_t code, double dt) {
  if (++gReleases < kGiveUp) SCHEDUL(code, dt);
}

Process HoldsForZero() {
  co_await Hold(0.25);
  while (++gReleases < kGiveUp) co_await Hold(0);
}

Process HoldsOnce() { co_await Hold(0); }

// Starts many processes at one time: their first steps share one entry.
Process StartsMany(long n) {
  co_await Hold(1);
  for (long i = 0; i < n; ++i) Start(HoldsOnce());
}

struct StallCase {
  const char* name;
  std::function<void()> init, preRun;
  std::function<void(std::int16_t)> event;
  const char* error;  // what the run-time error line says; nullptr: the run ends at exit status 0
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class StalledClock : public ProcessRun, public ::testing::WithParamInterface<StallCase> {
 protected:
  // proc --batch --quiet with the bound of kBound releases at one time.
  Outcome RunBounded() {
    ResetAll();
    SetClock(&clock_);
    Console.CaptureInto(&console_);
    std::vector<std::string> words{"proc", "--batch", "--quiet"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ModelDefinition m = Model();
    m.releasesAtOneTime = kBound;
    Outcome o;
    ::testing::internal::CaptureStderr();
    o.status = RunProgram(static_cast<int>(words.size()), argv.data(), m);
    o.err = ::testing::internal::GetCapturedStderr();
    return o;
  }
  void TearDown() override {
    SetReleasesAtOneTime(kDefaultReleasesAtOneTime);
    ProcessRun::TearDown();
  }
};

TEST_P(StalledClock, StopsPastTheBoundOfReleasesAtOneTime) {
  const StallCase& c = GetParam();
  gReleases = 0;
  gSlots.init = c.init;
  gSlots.preRun = c.preRun;
  gSlots.event = c.event;
  const Outcome o = RunBounded();
  if (c.error == nullptr) {
    EXPECT_EQ(o.status, kExitOk) << o.err;
    EXPECT_EQ(o.err.find("run-time error"), std::string::npos) << o.err;
    return;
  }
  EXPECT_EQ(o.status, kExitFailure) << o.err;
  EXPECT_EQ(o.err, std::string("proc: run-time error: ") + c.error + ": more than 1000 releases at one time; " +
                       "the clock does not move on\n");
  // The bound stops it, not the model's own giving up.
  EXPECT_EQ(gReleases, kBound);
}

void NoEquations() { Sim.EndTime = 100; }
void OneEquation() {
  Sim.EndTime = 4;
  Sim.NumSS = 1;
  Sim.MaxStep = 0.5;
  Sim.MinStep = 0.5;
  Sim.RecordDelta = 1;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StalledClock,
    ::testing::Values(
        StallCase{"event_again_at_dt_0_from_the_start", NoEquations, [] { SCHEDUL(kSample, 0); },
                  [](std::int16_t code) { Again(code, 0); }, "event 5 at time 0"},
        StallCase{"event_again_at_dt_0_between_steps", OneEquation, [] { SCHEDUL(kSample, 1.5); },
                  [](std::int16_t code) { Again(code, 0); }, "event 5 at time 1.5"},
        // Each resume is one release of the framework's code.
        StallCase{"process_holding_for_0", NoEquations, [] { Start(HoldsForZero()); }, nullptr,
                  "event 32767 at time 0.25"},
        // The bound's releases at each of several times: the count starts
        // again when the clock moves.
        StallCase{"bursts_up_to_the_bound", NoEquations, [] { SCHEDUL(kSample, 1); },
                  [](std::int16_t code) {
                    ++gReleases;
                    if (gReleases % kBound != 0)
                      SCHEDUL(code, 0);
                    else if (gReleases < 3 * kBound)
                      SCHEDUL(code, 1);
                  },
                  nullptr},
        // Ten times the bound of processes started at one time go on from one
        // entry, one release.
        StallCase{"many_processes_from_one_entry", NoEquations, [] { Start(StartsMany(kGiveUp)); }, nullptr,
                  nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velk::process_test
