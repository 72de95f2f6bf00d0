// The memory figures: the peak resident set of the built eco program in a
// batch run, the accounted size of a calendar entry, and the resident bytes
// a pending entry takes on a large calendar.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/memory_budget.hpp"
#include "bench_support.hpp"
#include "calendar/event_calendar.hpp"
#include "executive/run_driver.hpp"
#include "memory_check.hpp"
#include "sim/sim_common.hpp"

#ifndef ECO_BINARY
#error "ECO_BINARY must name the built eco program"
#endif
#ifndef RSS_PROBE_BINARY
#error "RSS_PROBE_BINARY must name the built velk_rss_probe program"
#endif
#ifndef CALENDAR_PROBE_BINARY
#error "CALENDAR_PROBE_BINARY must name the built velk_calendar_probe program"
#endif

namespace velk_bench {

namespace {

// Two measurements repeat this often but keep opposite ends: the batch run keeps its largest peak,
// the resident entry its smallest.
constexpr int kRssRuns = 3;
constexpr long kResidentEntries[] = {1000000, 10000000};



// Decodes a raw wait status, not an exit code: on Linux 256 reads as "exit 1" and 9 as "signal 9".
std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Runs eco through the probe, which prints eco's peak in KiB and its raw wait status. So there are
// two levels of failure: the probe's own, and eco's as the probe reports it. Either one leaves
// rssMeasured false and puts the reason in rssNote.
void MeasureRss(MemoryFigures& m) {
  const std::string dir = ScratchFile("eco_batch");
  mkdir(dir.c_str(), 0755);
  if (access(ECO_BINARY, X_OK) != 0) {
    m.rssNote = std::string("no program at ") + ECO_BINARY;
    return;
  }
  std::string statuses;
  long peak = 0;
  for (int i = 0; i < kRssRuns; ++i) {
    std::string out;
    const ChildResult probe = RunChild({RSS_PROBE_BINARY, dir, ECO_BINARY, "--batch"}, dir, &out);
    long kib = 0;
    int status = 0;
    if (!probe.ok || std::sscanf(out.c_str(), "%ld %d", &kib, &status) != 2) {
      m.rssNote = "the probe failed: " + (probe.ok ? StatusText(probe.status) : probe.why);
      return;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      m.rssNote = "eco --batch ended with " + StatusText(status);
      return;
    }
    // The largest run counts, so one run with a higher peak sets the figure.
    peak = std::max(peak, kib);
    ++m.runs;
  }
  m.rssMeasured = true;
  m.peakRssMiB = double(peak) / 1024.0;
  char note[200];
  // For comparison: the same program started straight from this process,
  // whose figure includes the pages of this process at the fork.
  const ChildResult direct = RunChild({ECO_BINARY, "--batch"}, dir, nullptr);
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  std::snprintf(note, sizeof note,
                "(started straight from the suite it would show %.1f MiB; the suite's own peak is %.1f MiB)",
                direct.ok ? double(direct.peakKiB) / 1024.0 : 0.0, double(self.ru_maxrss) / 1024.0);
  m.rssNote = note;
}

// Reads the framework's own memory account around each SCHEDUL. The entries stay on the calendar
// from one count to the next, so the free memory is read afresh before each.
void MeasureEntrySize(MemoryFigures& m) {
  using namespace velk;
  FreshProgram();
  SetProjectDefaults();
  INITRUN();
  Sim.TNOW = 0;
  m.entryExact = true;
  for (int n : {0, 1, 2, 10, 100}) {
    const std::vector<double> attributes(static_cast<std::size_t>(n), 1.5);
    const std::uint32_t before = FreeMemory();
    SCHEDUL(1, 1.0, attributes);
    const std::uint32_t after = FreeMemory();
    // Widened before subtracting: in unsigned 32-bit arithmetic a rise in free memory would wrap
    // to a huge drop instead of showing as negative.
    const long drop = long(before) - long(after);
    // With 2 attributes this is 48 bytes, with 100 it is 1224. One mismatch clears entryExact for
    // good, but the remaining counts are still listed.
    const long expected = 24 + 12L * n;
    if (drop != expected) m.entryExact = false;
    char line[160];
    std::snprintf(line, sizeof line, "entry with %3d attributes: FreeMemory %u -> %u, drop %ld bytes (24 + 12n = %ld)",
                  n, before, after, drop, expected);
    m.entryLines.push_back(line);
    if (!m.entryCounts.empty()) m.entryCounts += ", ";
    m.entryCounts += std::to_string(n);
  }
  FreshProgram();
  m.entryMeasured = true;
}

// The calendar probe, started as a process of its own, gives its resident
// growth per entry; the smallest of kRssRuns runs counts.
MemoryFigures::Resident MeasureResidentEntry(long entries) {
  MemoryFigures::Resident r;
  r.entries = entries;
  if (access(CALENDAR_PROBE_BINARY, X_OK) != 0) {
    r.note = std::string("no program at ") + CALENDAR_PROBE_BINARY;
    return r;
  }
  // Negative means no run has been taken yet, so the first result always replaces it.
  double best = -1;
  for (int i = 0; i < kRssRuns; ++i) {
    std::string out;
    const ChildResult c = RunChild({CALENDAR_PROBE_BINARY, std::to_string(entries)}, ScratchDir(), &out);
    double perEntry = 0;
    long count = 0;
    // The status is looked at only once the child is known to have been waited for. The probe must
    // also echo the entry count asked for, so a figure for another size is refused.
    if (!c.ok || !WIFEXITED(c.status) || WEXITSTATUS(c.status) != 0 ||
        std::sscanf(out.c_str(), "%lf %ld", &perEntry, &count) != 2 || count != entries) {
      r.note = "the calendar probe failed: " + (c.ok ? StatusText(c.status) : c.why);
      return r;
    }
    if (best < 0 || perEntry < best) best = perEntry;
  }
  r.measured = true;
  r.perEntry = best;
  return r;
}

// Target 4's workload at ten million pending entries, each side in a
// process of its own started by the calendar probe; the best of two runs of
// each (a run's figure is already the median of its rounds).
constexpr long kLargeCalendarEntries = 10000000;
constexpr long kLargeCalendarReleases = 100000;

MemoryFigures::LargeCalendar MeasureLargeCalendar() {
  MemoryFigures::LargeCalendar c;
  c.entries = kLargeCalendarEntries;
  if (access(CALENDAR_PROBE_BINARY, X_OK) != 0) {
    c.note = std::string("no program at ") + CALENDAR_PROBE_BINARY;
    return c;
  }
  // The name is passed to the probe as it stands, and its first letter picks the field that gets
  // the best time.
  for (const char* side : {"velk", "pq"}) {
    double best = -1;
    for (int run = 0; run < 2; ++run) {
      std::string out;
      const ChildResult r = RunChild({CALENDAR_PROBE_BINARY, "--time", side, std::to_string(kLargeCalendarEntries),
                                      std::to_string(kLargeCalendarReleases), "5"},
                                     ScratchDir(), &out);
      double ns = 0;
      long count = 0;
      if (!r.ok || !WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0 ||
          std::sscanf(out.c_str(), "%lf %ld", &ns, &count) != 2 || count != kLargeCalendarEntries) {
        c.note = std::string("the calendar probe's ") + side + " side failed: " + (r.ok ? StatusText(r.status) : r.why);
        return c;
      }
      if (best < 0 || ns < best) best = ns;
    }
    (side[0] == 'v' ? c.velkNs : c.referenceNs) = best;
  }
  // A failure on either side has returned by now, so both times are set; a reference time of 0
  // still counts as not measured.
  c.measured = c.referenceNs > 0;
  return c;
}

}  // namespace

// The parts run one after another, each child ended before the next starts. A part that fails
// leaves its own note and doesn't stop the others.
MemoryFigures MeasureMemory() {
  MemoryFigures m;
  MeasureRss(m);
  MeasureEntrySize(m);
  for (const long entries : kResidentEntries) m.residents.push_back(MeasureResidentEntry(entries));
  m.large = MeasureLargeCalendar();
  return m;
}

// ok means only that the child was started and waited for. A failed chdir shows as exit 126 and a
// failed execv as exit 127, both with ok true, so callers must test status too. args must not be
// empty, and args[0] must be a path, since execv doesn't search PATH; a relative one is resolved
// from dir.
ChildResult RunChild(const std::vector<std::string>& args, const std::string& dir, std::string* output) {
  ChildResult r;
  int fds[2];
  if (pipe(fds) != 0) {
    r.why = "pipe failed";
    return r;
  }
  // These pointers borrow the strings of args, which outlive the call; execv needs the null at the
  // end.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    r.why = "fork failed";
    close(fds[0]);
    close(fds[1]);
    return r;
  }
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(output != nullptr ? fds[1] : null, 1);
    dup2(null, 2);
    close(fds[0]);
    close(fds[1]);
    execv(argv[0], argv.data());
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
    // which could otherwise be written twice.
    _exit(127);
  }
  // The parent must drop its write end, or the read loop below would never see end of file.
  close(fds[1]);
  // Output is drained before the wait: a child that filled the pipe would block and never exit.
  // Without output the child's standard output is /dev/null, and the loop ends once the child has
  // closed its pipe ends.
  std::string out;
  char buf[256];
  ssize_t got;
  while ((got = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(got));
  close(fds[0]);
  rusage ru{};
  // wait4 gives the usage of this child, where RUSAGE_CHILDREN would give the largest peak of all
  // children waited for so far.
  if (wait4(pid, &r.status, 0, &ru) != pid) {
    r.why = "wait4 failed";
    return r;
  }
  r.peakKiB = ru.ru_maxrss;
  r.ok = true;
  if (output != nullptr) *output = out;
  return r;
}

}  // namespace velk_bench
