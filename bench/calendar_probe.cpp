// velk_calendar_probe [COUNT]: puts COUNT entries (default 1,000,000), each
// with two attributes, on a fresh calendar and prints "BYTES_PER_ENTRY
// COUNT", the growth of this process's resident set divided by COUNT. A
// process of its own, so that nothing the benchmark suite freed earlier is
// taken again and counted as free. The memory budget is raised, as
// --budget raises it, when the default would not hold COUNT entries.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/memory_budget.hpp"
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

}  // namespace

int main(int argc, char** argv) {
  using namespace velk;
  const long count = argc > 1 ? std::atol(argv[1]) : 1000000L;
  if (count <= 0) return 2;
  // An entry with two attributes takes 48 bytes of the budget; the calendar
  // object 8 more, with room to spare.
  const double wanted = double(count) * 48.0 + (1 << 20);
  if (wanted > double(kMemoryBudget)) {
    if (wanted > 4293918720.0) return 2;
    Heap.Reset(static_cast<std::uint32_t>(wanted));
  }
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
