// The calendar at scale, measured twice, each time against a calendar on
// std::priority_queue whose entries carry the same two attributes and are
// ordered by (time, scheduling sequence), so that entries of equal time come
// out first in, first out as the framework's do:
//
// - target 4, the calendar alone: K entries pending, each release finds the
//   earliest entries (NEXTEVENTS), takes them off with their attributes
//   (REMOVE) and schedules one new entry for each a pseudo-random delay
//   ahead (SCHEDUL) with two attributes; the reference does top, pop and
//   push. The K entries are set up once per measurement with the clock
//   stopped, and the calendar stays at K pending.
// - target 4L, the whole loop per event: a model of discrete events only (no
//   equations) run by CONTROL, whose event routine schedules one new event
//   with two attributes, against a minimal event loop on that queue calling
//   the same kind of routine. Setting up the K entries and taking them down
//   again happen with the clock stopped; the time is that of the releases.
//
// Both sides draw the start times and the delays from the same fixed-seed
// generator; the start times are distinct.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <queue>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "calendar_bench.hpp"
#include "calendar_workload.hpp"
#include "calendar/calendar_list.hpp"
#include "calendar/event_calendar.hpp"
#include "executive/control.hpp"
#include "executive/run_driver.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"

namespace velk_bench {

namespace {

using namespace velk;

constexpr long kReleases = 100000;
// The framework's side of one measured run may take about this long; when
// kReleases would take longer, both sides release fewer (see ReleasesPerRun).
constexpr double kRunBudgetSeconds = 1.0;

// ---------------------------------------------------------------------------
// The framework's side.

struct VelkRun {
  long pending = 0;
  long target = 0;
  long released = 0;
  Lcg delays{kDelaySeed};
} gVelk;

void VelkEvent(std::int16_t code) {
  SCHEDUL(code, Delay(gVelk.delays, gVelk.pending), {Attributes(1) + 1, Attributes(2)});
  if (++gVelk.released >= gVelk.target) Sim.StopFlag = true;
}

void SetUpVelkCalendar(long k, long releases) {
  FreshProgram();  // destroys the calendar of the previous run
  SetProjectDefaults();
  INITRUN();
  SimCommon& s = Sim;
  s.NumDD = 0;
  s.NumSS = 0;
  s.NumEquations = 0;
  s.NumAttributes = 2;  // the two each entry carries, given back at each release
  // No release lines: writing them would be most of the time of a release.
  s.PrintDiscreteRelease = false;
  s.EndTime = 1.0E10;  // far beyond the last event; the routine stops the run
  s.TNOW = 0;
  Hooks.EventHook = VelkEvent;
  Lcg starts{kStartSeed};
  for (long i = 0; i < k; ++i) SCHEDUL(1, StartTime(starts, k), {double(i), 0.5});
  gVelk = VelkRun{};
  gVelk.pending = k;
  gVelk.target = releases;
}

// ---------------------------------------------------------------------------
// The reference calendar.

PqCalendar gPq;

struct PqRunState {
  long pending = 0;
  long target = 0;
  long released = 0;
  Lcg delays{kDelaySeed};
} gPqRun;

void PqEvent(std::int16_t code) {
  gPq.Schedule(code, Delay(gPqRun.delays, gPqRun.pending), gPq.released[0] + 1, gPq.released[1]);
  if (++gPqRun.released >= gPqRun.target) gPq.stop = true;
}

void SetUpPqCalendar(long k, long releases) {
  gPq = PqCalendar{};
  gPq.Fill(k);
  gPqRun = PqRunState{};
  gPqRun.pending = k;
  gPqRun.target = releases;
}

// ---------------------------------------------------------------------------

// The number of releases per measured run at K pending entries: kReleases,
// unless a short trial run of the framework's calendar shows that they would
// take more than kRunBudgetSeconds; then as many thousands as fit (at least
// one thousand), the same for both sides. The trial runs, untimed, before
// the first measurement at that K, whichever side comes first.
std::map<long, long> gReleasesPerRun;

long ReleasesPerRun(long k) {
  auto it = gReleasesPerRun.find(k);
  if (it != gReleasesPerRun.end()) return it->second;
  const long trial = k >= 10000 ? 200 : 2000;
  SetUpVelkCalendar(k, trial);
  const auto t0 = std::chrono::steady_clock::now();
  CONTROL();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double perEvent = seconds / double(gVelk.released > 0 ? gVelk.released : 1);
  long n = kReleases;
  if (perEvent * double(kReleases) > kRunBudgetSeconds) {
    n = static_cast<long>(kRunBudgetSeconds / perEvent) / 1000 * 1000;
    if (n < 1000) n = 1000;
    char note[256];
    std::snprintf(note, sizeof note,
                  "calendar K=%ld: %ld releases per run instead of %ld (a trial run took %.1f us per release, "
                  "%.0f s for %ld)",
                  k, n, kReleases, perEvent * 1e6, perEvent * double(kReleases), kReleases);
    Notes().push_back(note);
  }
  FreshProgram();
  gReleasesPerRun[k] = n;
  return n;
}

void BM_VelkCalendar(benchmark::State& state, long k) {
  const long releases = ReleasesPerRun(k);
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetUpVelkCalendar(k, releases);
    state.ResumeTiming();
    CONTROL();
    state.PauseTiming();
    if (Sim.EventsExecuted < releases || Sim.CalendarPtr->Count() != static_cast<std::uint32_t>(k)) {
      state.SkipWithError("the run did not release the events it should");
      break;
    }
    total += double(Sim.EventsExecuted);
    state.ResumeTiming();
  }
  FreshProgram();  // the clock stops with the loop
  if (state.iterations() > 0) SetWork(state, total / double(state.iterations()));
}

void BM_PqCalendar(benchmark::State& state, long k) {
  const long releases = ReleasesPerRun(k);
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetUpPqCalendar(k, releases);
    state.ResumeTiming();
    gPq.Run(PqEvent);
    state.PauseTiming();
    if (gPq.executed < releases || gPq.queue.size() != static_cast<std::size_t>(k)) {
      state.SkipWithError("the reference run did not release the events it should");
      break;
    }
    total += double(gPq.executed);
    state.ResumeTiming();
  }
  gPq = PqCalendar{};
  if (state.iterations() > 0) SetWork(state, total / double(state.iterations()));
}

// ---------------------------------------------------------------------------
// The calendar alone.

// Releases per iteration of the calendar-alone measurements.
constexpr long kReleasesPerIteration = 1000;

void BM_VelkCalendarAlone(benchmark::State& state, long k) {
  FreshProgram();
  FillVelkCalendar(k);
  Lcg delays{kDelaySeed};
  double total = 0;
  bool ok = true;
  for (auto _ : state) {
    const long done = VelkReleaseAlone(kReleasesPerIteration, delays, k);
    if (done < 0) {
      ok = false;
      break;
    }
    total += double(done);
  }
  if (!ok || Sim.CalendarPtr->Count() != static_cast<std::uint32_t>(k))
    state.SkipWithError("the calendar did not release the entries it should");
  FreshProgram();  // the clock stops with the loop
  if (state.iterations() > 0) SetWork(state, total / double(state.iterations()));
}

void BM_PqCalendarAlone(benchmark::State& state, long k) {
  PqCalendar pq;
  pq.Fill(k);
  Lcg delays{kDelaySeed};
  double total = 0;
  for (auto _ : state) {
    pq.ReleaseAlone(kReleasesPerIteration, delays, k);
    total += double(kReleasesPerIteration);
  }
  benchmark::DoNotOptimize(pq.released);
  if (pq.queue.size() != static_cast<std::size_t>(k))
    state.SkipWithError("the reference calendar did not keep its entries");
  if (state.iterations() > 0) SetWork(state, total / double(state.iterations()));
}

// The goals by size: at few pending entries a release is mostly the fixed
// work the framework does and the reference does not (the memory budget's
// accounting, the list in scheduling order, the entries sharing the earliest
// time), so the goal there is wider; from a thousand entries on the search
// of the order dominates both sides. What bounds a goal still missed is
// noted under its verdict.
struct SizeGoal {
  double goal;
  const char* missNote;
};

SizeGoal CalendarAloneGoal(long k) {
  if (k <= 10)
    return {2.0,
            "K=10: about 820 instructions a release against the reference's 195; the budget's places (one take of 24 "
            "and two of 12 at SCHEDUL, three releases at REMOVE, each a stack of its size in MemoryBudget) are "
            "about 110, the list in scheduling order and its owner bits about 40, the sharing of the earliest time "
            "in NEXTEVENTS about 85, the four-way heap's 128-bit sift about 135: the places, the list order and the "
            "simultaneous entries are what the address texts, the free-memory lines and the dump print"};
  if (k <= 1000) return {1.3, ""};
  return {kCalendarAloneGoal,
          "K>=1e5: both sides outgrow a core's 1 MiB L2 and live in the L3 that the machine's other work shares; "
          "a release touches three entries at random places (itself and its two neighbours in scheduling order, "
          "which the dump and the scan follow and the address texts name) besides the heap's path, the "
          "reference only its heap's path, so the ratio goes with the load: 1.2 on a quiet machine, 1.7 to 2.3 "
          "on a busy one"};
}

SizeGoal EventLoopGoal(long k) {
  if (k <= 10)
    return {2.2,
            "K=10: of about 55 ns an event about 46 are the calendar's (target 4 at K=10: about 820 instructions a "
            "release against the reference's 195, the budget's places, the list in scheduling order and the "
            "entries sharing the earliest time among them) and about 9 CONTROL's own round per event (the next "
            "event time, the step to it, the release); the bare loop on the queue takes about 23"};
  return {1.5, k >= 100000 ? "K=1e5: as target 4 (K>=1e5): the three entries a release touches at random places and "
                             "the heap's path live in a shared L3, and the ratio goes with the machine's load"
                           : ""};
}

}  // namespace

void RegisterCalendarBenchmarks() {
  for (long k : {10L, 1000L, 100000L, 1000000L}) {
    const std::string ks = std::to_string(k);
    const std::string velkName = "4_calendar/velk_NEXTEVENTS_REMOVE_SCHEDUL/K=" + ks;
    const std::string peerName = "4_calendar/priority_queue/K=" + ks;
    benchmark::RegisterBenchmark(velkName.c_str(), BM_VelkCalendarAlone, k)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2);
    benchmark::RegisterBenchmark(peerName.c_str(), BM_PqCalendarAlone, k)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
    const SizeGoal g = CalendarAloneGoal(k);
    Comparison c{"target 4 (K=" + ks + ")",
                 "calendar alone, " + ks +
                     " pending with 2 attributes: NEXTEVENTS + REMOVE + SCHEDUL vs std::priority_queue top + pop + push",
                 velkName, peerName, "event", g.goal};
    c.missNote = g.missNote;
    AddComparison(c);
  }
  for (long k : {10L, 1000L, 100000L}) {
    const std::string ks = std::to_string(k);
    const std::string velkName = "4L_event_loop/velk_CONTROL/K=" + ks;
    const std::string peerName = "4L_event_loop/priority_queue_loop/K=" + ks;
    benchmark::RegisterBenchmark(velkName.c_str(), BM_VelkCalendar, k)->Unit(benchmark::kMillisecond)->MinTime(0.2);
    benchmark::RegisterBenchmark(peerName.c_str(), BM_PqCalendar, k)->Unit(benchmark::kMillisecond)->MinTime(0.2);
    const SizeGoal g = EventLoopGoal(k);
    Comparison c{"target 4L (K=" + ks + ")",
                 "whole loop per event: CONTROL releasing events with " + ks +
                     " pending vs a minimal event loop on the same std::priority_queue",
                 velkName, peerName, "event", g.goal};
    c.missNote = g.missNote;
    AddComparison(c);
  }
}

}  // namespace velk_bench
