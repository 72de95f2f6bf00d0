// velk_process_probe [--grouped] COUNT: the resident bytes a process waiting
// for a resource takes. A resource of one unit is held for ever by an
// event-style request; COUNT processes are started and each runs to its
// co_await Seize() and waits there. The run is the framework's own loop
// (CONTROL); it ends when the calendar is empty and every process is in the
// resource's queue.
//
// How they are started:
//   COUNT            all before the run, at time 0, as a model that starts
//                    its population at once does: their first steps share
//                    one calendar entry.
//   --grouped COUNT  by a starter process, as a model's arrivals would start
//                    them: groups of 50 Starts, each followed by a Hold(0)
//                    that lets the group run to its Seize first, so that the
//                    calendar never holds more than 51 entries.
//
// Prints one line, "BYTES_PER_PROCESS COUNT STARTED_BYTES FRAME_BYTES":
//   BYTES_PER_PROCESS  the growth of this process's resident set from before
//                      the first Start to the end of the run, over COUNT:
//                      everything the waiting processes left resident (their
//                      coroutine frames, their places in the queue, and what
//                      the calendar's storage kept of their start);
//   STARTED_BYTES      the same growth right after the COUNT Starts, before
//                      any has run (frames and start entries); 0 with
//                      --grouped;
//   FRAME_BYTES        the bytes each coroutine frame asked of operator new.
// A process of its own, as velk_calendar_probe is, so that nothing freed
// before is taken again and counted as free.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "calendar/event_calendar.hpp"
#include "executive/control.hpp"
#include "executive/run_driver.hpp"
#include "process/process.hpp"
#include "process/resource.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"

namespace {

// What operator new was asked for while counting: the frames' sizes.
bool gCounting = false;
long gAllocations = 0;
long gAllocatedBytes = 0;

}  // namespace

// The program's operator new, counting what it is asked for; the storage is
// malloc's, as the library's own would be.
void* operator new(std::size_t n) {
  if (gCounting) {
    ++gAllocations;
    gAllocatedBytes += static_cast<long>(n);
  }
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace velk;

// The resident set in bytes, from /proc/self/statm; -1 when unknown.
long ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  long size = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return got == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

Process Waiter(Resource* r) {
  co_await r->Seize();
  r->Release();  // never reached: the unit is never given back
}

// The Starts a group of the starter makes before it lets them run.
constexpr long kGroup = 50;

Process Starter(Resource* r, long count) {
  for (long i = 0; i < count; ++i) {
    Start(Waiter(r));
    if ((i + 1) % kGroup == 0) co_await Hold(0);
  }
}

// The event code of the request that holds the unit; no routine takes it.
constexpr std::int16_t kHeld = 1;

}  // namespace

int main(int argc, char** argv) {
  const bool grouped = argc == 3 && std::strcmp(argv[1], "--grouped") == 0;
  if (argc != 2 && !grouped) return 2;
  const long count = std::atol(argv[argc - 1]);
  if (count <= 0) return 2;
  SetProjectDefaults();
  INITRUN();
  SimCommon& s = Sim;
  s.PrintDiscreteRelease = false;
  s.NumAttributes = 0;
  s.TNOW = 0;
  static Resource server("Server", 1);
  // The resource was made after the run's initialisation: it is as made.
  server.Request(kHeld);
  if (server.InUse() != 1) return 1;

  const long before = ResidentBytes();
  long started = before;
  if (grouped) {
    Start(Starter(&server, count));
  } else {
    for (long i = 0; i < count; ++i) {
      // Only the coroutine's own allocation is counted, not the framework's
      // tables growing in Start.
      gCounting = true;
      Process p = Waiter(&server);
      gCounting = false;
      Start(std::move(p));
    }
    started = ResidentBytes();
  }
  CONTROL();
  const long after = ResidentBytes();

  if (before < 0 || started < 0 || after < 0) return 1;
  if (LiveProcesses() != count || server.QueueLength() != count || s.CalendarPtr->Count() != 0) return 1;
  // The frame of the probe's own Waiter, made again here to be measured.
  if (grouped) {
    gCounting = true;
    { Process p = Waiter(&server); }
    gCounting = false;
  }
  const double frame = double(gAllocatedBytes) / double(gAllocations > 0 ? gAllocations : 1);
  std::printf("%.2f %ld %.2f %.0f\n", double(after - before) / double(count), count,
              double(started - before) / double(count), frame);
  return 0;
}
