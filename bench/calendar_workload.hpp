// The calendar-alone workload, shared by the benchmark suite and the
// calendar probe (which runs it at sizes the suite's process should not
// hold): K entries pending with two attributes each; a release finds the
// earliest entries (NEXTEVENTS), takes them off with their attributes
// (REMOVE) and schedules one new entry for each a pseudo-random delay ahead
// (SCHEDUL). The reference is a std::priority_queue whose entries carry the
// same two attributes, ordered by (time, scheduling sequence) so that
// entries of equal time come out first in, first out as the framework's do.
#pragma once

#include <cstdint>
#include <queue>
#include <vector>

#include "calendar/event_calendar.hpp"
#include "executive/run_driver.hpp"
#include "sim/sim_common.hpp"

namespace velk_bench {

// The goal of the calendar alone at every size: the framework's time per
// release over the reference's.
inline constexpr double kCalendarAloneGoal = 1.3;

inline constexpr std::uint32_t kStartSeed = 12345u;
inline constexpr std::uint32_t kDelaySeed = 67890u;

// A full-period linear congruential generator modulo 2^32: the first 2^32
// draws are distinct, and so are the start times made from them.
struct Lcg {
  std::uint32_t state;
  // A draw in (0, 1].
  double Unit() {
    state = state * 1664525u + 1013904223u;
    return (double(state) + 1.0) / 4294967296.0;
  }
};

// Start times spread over (0, K]; delays over (0, 2K], so that an event
// scheduled now lands among the pending ones.
inline double StartTime(Lcg& g, long k) { return g.Unit() * double(k); }
inline double Delay(Lcg& g, long k) { return g.Unit() * 2.0 * double(k); }

struct PqEntry {
  double time;
  std::uint64_t sequence;
  std::int16_t code;
  double attributes[2];
};

struct Later {
  bool operator()(const PqEntry& a, const PqEntry& b) const {
    return a.time > b.time || (a.time == b.time && a.sequence > b.sequence);
  }
};

using PqRoutine = void (*)(std::int16_t code);

struct PqCalendar {
  std::priority_queue<PqEntry, std::vector<PqEntry>, Later> queue;
  std::uint64_t sequence = 0;
  double now = 0;
  bool stop = false;
  long executed = 0;

  // The attributes of the entry being released, as a routine reads them.
  double released[2] = {0, 0};

  void Schedule(std::int16_t code, double dt, double a1, double a2) {
    queue.push({now + dt, sequence++, code, {a1, a2}});
  }

  void Run(PqRoutine routine) {
    while (!stop && !queue.empty()) {
      const PqEntry e = queue.top();
      queue.pop();
      now = e.time;
      released[0] = e.attributes[0];
      released[1] = e.attributes[1];
      routine(e.code);
      ++executed;
    }
  }

  // Puts K entries with distinct start times on the queue.
  void Fill(long k) {
    Lcg starts{kStartSeed};
    for (long i = 0; i < k; ++i) Schedule(1, StartTime(starts, k), double(i), 0.5);
  }

  // The calendar-alone cycle n times: top, pop, push of one new entry.
  void ReleaseAlone(long n, Lcg& delays, long k) {
    for (long done = 0; done < n; ++done) {
      const PqEntry e = queue.top();
      queue.pop();
      now = e.time;
      released[0] = e.attributes[0];
      released[1] = e.attributes[1];
      Schedule(e.code, Delay(delays, k), released[0] + 1, released[1]);
    }
  }
};

// The framework's calendar set up as a run would have it, with K entries of
// two attributes and distinct start times pending. The caller has made a
// fresh program state.
inline void FillVelkCalendar(long k) {
  using namespace velk;
  SetProjectDefaults();
  INITRUN();
  SimCommon& s = Sim;
  s.TNOW = 0;
  // The entries carry two attributes: REMOVE gives both back. Without this
  // every release would raise the notice of attributes lost, on the console.
  s.NumAttributes = 2;
  Lcg starts{kStartSeed};
  for (long i = 0; i < k; ++i) SCHEDUL(1, StartTime(starts, k), {double(i), 0.5});
}

// At least n releases of the calendar-alone cycle on the framework's
// calendar (the entries of equal time come out together, in the order they
// were scheduled); the number released, or -1 when the calendar ran dry.
inline long VelkReleaseAlone(long n, Lcg& delays, long k) {
  using namespace velk;
  SimCommon& s = Sim;
  static AttributeArray released{"released"};
  int written = kMaxAttributes;
  std::int16_t code = 0;
  long done = 0;
  while (done < n) {
    Real t;
    NEXTEVENTS(t);
    const int m = s.nsim;
    if (m <= 0) return -1;
    s.TNOW = t;
    for (int j = 1; j <= m; ++j) {
      REMOVE(s.SimultaneousEvents(j), code, released, written);
      SCHEDUL(code, Delay(delays, k), {released(1) + 1, released(2)});
    }
    done += m;
  }
  return done;
}

}  // namespace velk_bench
