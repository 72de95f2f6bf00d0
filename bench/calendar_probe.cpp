// velk_calendar_probe [COUNT]: puts COUNT entries (default 1,000,000), each
// with two attributes, on a fresh calendar and prints "BYTES_PER_ENTRY
// COUNT", the growth of this process's resident set divided by COUNT. A
// process of its own, so that nothing the benchmark suite freed earlier is
// taken again and counted as free. The memory budget is raised, as
// --budget raises it, when the default would not hold COUNT entries.
//
// velk_calendar_probe --time velk|pq COUNT RELEASES REPEATS: the calendar
// alone at COUNT pending entries (the suite's target 4 workload), on the
// framework's calendar or on the reference priority queue: after one
// untimed round, REPEATS rounds of RELEASES releases each are timed, and
// "NS_PER_EVENT COUNT" prints the median round's time per release. Sizes
// the suite's own process should not hold are measured here.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/memory_budget.hpp"
#include "calendar_workload.hpp"
#include "calendar/event_calendar.hpp"
#include "executive/run_driver.hpp"
#include "sim/sim_common.hpp"

namespace {

// The resident set in bytes, from /proc/self/statm; -1 when unknown.
long ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  long size = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return got == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// Raises the memory budget, as --budget raises it, when the default would
// not hold COUNT entries with two attributes (48 bytes of the budget each;
// the calendar object more, with room to spare); false when no budget can.
bool BudgetFor(long count) {
  const double wanted = double(count) * 48.0 + (1 << 20);
  if (wanted <= double(velk::kMemoryBudget)) return true;
  if (wanted > 4293918720.0) return false;
  velk::Heap.Reset(static_cast<std::uint32_t>(wanted));
  return true;
}

int TimeReleases(bool velkSide, long count, long releases, int repeats) {
  using namespace velk_bench;
  if (velkSide && !BudgetFor(count)) return 2;
  PqCalendar pq;
  Lcg delays{kDelaySeed};
  if (velkSide)
    FillVelkCalendar(count);
  else
    pq.Fill(count);
  auto round = [&]() -> bool {
    if (velkSide) return VelkReleaseAlone(releases, delays, count) >= releases;
    pq.ReleaseAlone(releases, delays, count);
    return true;
  };
  if (!round()) return 1;
  std::vector<double> perEvent;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!round()) return 1;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    perEvent.push_back(s / double(releases) * 1e9);
  }
  const bool kept = velkSide ? velk::Sim.CalendarPtr->Count() == static_cast<std::uint32_t>(count)
                             : pq.queue.size() == static_cast<std::size_t>(count);
  if (!kept) return 1;
  std::nth_element(perEvent.begin(), perEvent.begin() + repeats / 2, perEvent.end());
  std::printf("%.2f %ld\n", perEvent[static_cast<std::size_t>(repeats / 2)], count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velk;
  if (argc == 6 && std::strcmp(argv[1], "--time") == 0) {
    const bool velkSide = std::strcmp(argv[2], "velk") == 0;
    if (!velkSide && std::strcmp(argv[2], "pq") != 0) return 2;
    const long count = std::atol(argv[3]), releases = std::atol(argv[4]);
    const int repeats = std::atoi(argv[5]);
    if (count <= 0 || releases <= 0 || repeats <= 0) return 2;
    return TimeReleases(velkSide, count, releases, repeats);
  }
  const long count = argc > 1 ? std::atol(argv[1]) : 1000000L;
  if (count <= 0) return 2;
  if (!BudgetFor(count)) return 2;
  SetProjectDefaults();
  INITRUN();
  Sim.NumAttributes = 2;
  Sim.TNOW = 0;
  // Distinct times in a scrambled order, as a model's events would come.
  std::uint32_t state = 12345u;
  const long before = ResidentBytes();
  for (long i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    const double dt = (double(state) + 1.0) / 4294967296.0 * double(count);
    SCHEDUL(1, dt, {double(i), 0.5});
  }
  const long after = ResidentBytes();
  if (before < 0 || after < 0) return 1;
  std::printf("%.2f %ld\n", double(after - before) / double(count), count);
  return 0;
}
