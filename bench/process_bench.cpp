// Processes and resources at speed and in memory:
//
// - target 8, the M/M/1 queue written as processes against the same model
//   written as event routines, time per customer. Arrivals come with
//   exponential gaps of mean 1/0.9 (stream 1), services take exponential
//   times of mean 1 (stream 2), and a run ends at the departure of customer
//   1 000 000. Each run is the program entry's batch run in the process, as
//   `--batch` makes it (report and data files in the scratch directory),
//   with PrintDiscreteRelease off. The sides:
//     process style  an arrival process holds for each gap and starts a
//                    customer process: co_await r.Seize(); co_await
//                    Hold(service); r.Release();
//     event style    arrival, grant and departure routines over the same
//                    resource: r.Request(grant code) at the arrival (the
//                    calendar releases the code when the server is granted),
//                    the departure scheduled at the grant, r.Release() at it;
//     own queue      the event style without a resource: the routines keep
//                    the line in a std::deque and the same statistics in a
//                    Tally and two TimeAverages, updated where the resource
//                    updates its own (shown beside the target: what the
//                    resource costs an event-style model).
//   All three draw the same numbers in the same order and keep the same
//   statistics (the resource's own: utilisation, queue length, wait); a
//   check before the first measurement runs each once and compares them.
// - target 9, the resident bytes per process waiting for a resource, with
//   100 000 and 1 000 000 waiting, measured by velk_process_probe in a
//   process of its own (see process_probe.cpp).
// - beside them, the same M/M/1 in Debian's SimPy (python3-simpy), run by
//   process_mm1.py with /usr/bin/python3, time per customer against the
//   process style; skipped, with a note saying so, where SimPy is missing.
//
// The suite's report prints the comparisons and notes; target 9's figures
// and verdicts come from PrintWaitingProcesses and WaitingProcessVerdicts,
// after the plots.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bench_support.hpp"
#include "memory_check.hpp"
#include "process_bench.hpp"
#include "program/velk.hpp"

#ifndef PROCESS_PROBE_BINARY
#error "PROCESS_PROBE_BINARY must name the built velk_process_probe program"
#endif
#ifndef PROCESS_MM1_SCRIPT
#error "PROCESS_MM1_SCRIPT must name bench/process_mm1.py"
#endif

namespace velk_bench {

namespace {

using namespace velk;

constexpr double kArrivalRate = 0.9;
constexpr double kServiceRate = 1.0;
constexpr int kArrivalStream = 1, kServiceStream = 2;
constexpr long kCustomers = 1000000;
// The check that the three styles keep the same statistics.
constexpr long kCheckCustomers = 100000;
// Debian's interpreter, where Debian's SimPy is installed.
constexpr const char* kPython = "/usr/bin/python3";
constexpr double kProcessGoal = 1.5;
constexpr double kWaitingResidentGoal = 256.0;
constexpr long kWaitingCounts[] = {100000, 1000000};

// ---------------------------------------------------------------------------
// The model, three ways.

enum class Style { kProcess, kEvent, kOwnQueue };

// What every style counts: the departures, up to the run's last.
long gDeparted = 0;
long gTarget = 0;

void Departed() {
  if (++gDeparted >= gTarget) Sim.StopFlag = true;
}

double Gap() { return Stream(kArrivalStream).Exponential(1 / kArrivalRate); }
double Service() { return Stream(kServiceStream).Exponential(1 / kServiceRate); }

// The event codes of the event styles.
constexpr std::int16_t kArrival = 1, kGranted = 2, kDeparture = 3;

// The objects of one run: the resource of the styles that use one, or the
// own queue's line and statistics, made for the run and gone after it.
struct OwnQueue {
  std::deque<double> line;  // the arrival times of those waiting
  bool busy = false;
  TimeAverage utilisation{"Server utilisation"};
  TimeAverage queueLength{"Server queue length"};
  Tally wait{"Server wait"};
};
Resource* gServer = nullptr;
OwnQueue* gOwn = nullptr;

Process Customer(Resource* server) {
  co_await server->Seize();
  co_await Hold(Service());
  server->Release();
  Departed();
}

Process Arrivals(Resource* server) {
  for (;;) {
    co_await Hold(Gap());
    Start(Customer(server));
  }
}

void ProcessStart() { Start(Arrivals(gServer)); }

void ResourceEvents(std::int16_t code) {
  switch (code) {
    case kArrival:
      SCHEDUL(kArrival, Gap());
      gServer->Request(kGranted);
      break;
    case kGranted:
      SCHEDUL(kDeparture, Service());
      break;
    case kDeparture:
      gServer->Release();
      Departed();
      break;
  }
}

// The statistics change where the resource changes its own: the use at
// each grant and each release, the queue's length at each entry and exit,
// the wait at each grant.
void OwnQueueEvents(std::int16_t code) {
  OwnQueue& q = *gOwn;
  switch (code) {
    case kArrival:
      SCHEDUL(kArrival, Gap());
      if (!q.busy) {
        q.busy = true;
        q.utilisation.Set(1);
        q.wait.Add(0);
        SCHEDUL(kDeparture, Service());
      } else {
        q.line.push_back(TNOW);
        q.queueLength.Set(double(q.line.size()));
      }
      break;
    case kDeparture:
      q.busy = false;
      q.utilisation.Set(0);
      if (!q.line.empty()) {
        const double since = q.line.front();
        q.line.pop_front();
        q.queueLength.Set(double(q.line.size()));
        q.busy = true;
        q.utilisation.Set(1);
        q.wait.Add(TNOW - since);
        SCHEDUL(kDeparture, Service());
      }
      Departed();
      break;
  }
}

void EventStart() { SCHEDUL(kArrival, Gap()); }

void InitialValues() {
  Sim.ProjectTitle = "M/M/1";
  Sim.PrintDiscreteRelease = false;
  Sim.NumAttributes = 0;
}

ModelDefinition Model(Style style) {
  ModelDefinition m;
  m.programName = "mm1";
  m.title = "M/M/1: the process benchmark's queue.";
  m.InitHook = InitialValues;
  m.cfgFileName = "MM1.CFG";
  m.reportFileName = "MM1.RPT";
  m.dataFileName = "MM1.DAT";
  switch (style) {
    case Style::kProcess:
      m.PreRunHook = ProcessStart;
      break;
    case Style::kEvent:
      m.EventHook = ResourceEvents;
      m.PreRunHook = EventStart;
      break;
    case Style::kOwnQueue:
      m.EventHook = OwnQueueEvents;
      m.PreRunHook = EventStart;
      break;
  }
  return m;
}

// What a run left: its statistics and the calendar's releases.
struct RunFigures {
  bool ok = false;
  std::string why;
  long long waits = 0;
  double meanWait = 0, utilisation = 0, queueLength = 0;
  long long releases = 0;
};

// One style's run, with its objects made before and gone after; timed by
// the caller between Begin and End.
class Mm1Run {
 public:
  Mm1Run(Style style, long customers) : model_(Model(style)) {
    std::remove("MM1.RPT");
    std::remove("MM1.DAT");
    if (style == Style::kOwnQueue)
      own_.emplace();
    else
      server_.emplace("Server", 1);
    gServer = server_ ? &*server_ : nullptr;
    gOwn = own_ ? &*own_ : nullptr;
    gDeparted = 0;
    gTarget = customers;
    FreshProgram();
  }
  ~Mm1Run() {
    FreshProgram();  // ends what still waits, before its resource goes
    gServer = nullptr;
    gOwn = nullptr;
    ConsoleSink().clear();
  }
  Mm1Run(const Mm1Run&) = delete;
  Mm1Run& operator=(const Mm1Run&) = delete;

  int Run() {
    std::string program = "mm1", batch = "--batch";
    char* argv[] = {program.data(), batch.data(), nullptr};
    return RunProgram(2, argv, model_);
  }

  // The run's figures, read before the next run's start clears them.
  RunFigures Figures(int status) const {
    RunFigures f;
    if (status != 0) {
      f.why = "the batch run ended with status " + std::to_string(status);
      return f;
    }
    if (gDeparted != gTarget) {
      f.why = "the run ended after " + std::to_string(gDeparted) + " of " + std::to_string(gTarget) + " customers";
      return f;
    }
    const Tally& wait = server_ ? server_->Wait() : own_->wait;
    const TimeAverage& use = server_ ? server_->Utilisation() : own_->utilisation;
    const TimeAverage& queue = server_ ? server_->Queue() : own_->queueLength;
    f.ok = true;
    f.waits = wait.Count();
    f.meanWait = wait.Mean();
    f.utilisation = use.Mean();
    f.queueLength = queue.Mean();
    f.releases = static_cast<long long>(Sim.EventsExecuted);
    return f;
  }

 private:
  ModelDefinition model_;
  std::optional<Resource> server_;
  std::optional<OwnQueue> own_;
};

RunFigures RunOnce(Style style, long customers) {
  Mm1Run run(style, customers);
  return run.Figures(run.Run());
}

const char* StyleName(Style s) {
  switch (s) {
    case Style::kProcess: return "process style";
    case Style::kEvent: return "event style";
    case Style::kOwnQueue: return "own queue";
  }
  return "";
}

bool Same(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// Each style run once with kCheckCustomers: the same statistics, or why
// not; and a note of the calendar's releases per customer in each.
const std::string& CheckStyles() {
  static const std::string why = [] {
    InScratchDir here;
    const Style styles[] = {Style::kProcess, Style::kEvent, Style::kOwnQueue};
    RunFigures f[3];
    for (int i = 0; i < 3; ++i) {
      f[i] = RunOnce(styles[i], kCheckCustomers);
      if (!f[i].ok) return std::string(StyleName(styles[i])) + ": " + f[i].why;
    }
    for (int i = 1; i < 3; ++i) {
      if (f[i].waits != f[0].waits || !Same(f[i].meanWait, f[0].meanWait) ||
          !Same(f[i].utilisation, f[0].utilisation) || !Same(f[i].queueLength, f[0].queueLength)) {
        char line[300];
        std::snprintf(line, sizeof line,
                      "the %s keeps other statistics than the process style (waits %lld and %lld, mean wait %.9g "
                      "and %.9g, utilisation %.9g and %.9g, queue length %.9g and %.9g)",
                      StyleName(styles[i]), f[i].waits, f[0].waits, f[i].meanWait, f[0].meanWait, f[i].utilisation,
                      f[0].utilisation, f[i].queueLength, f[0].queueLength);
        return std::string(line);
      }
    }
    char note[300];
    std::snprintf(note, sizeof note,
                  "M/M/1 (lambda %.1f, mu %.1f), %ld customers: mean wait %.3f, utilisation %.4f, queue length %.3f "
                  "in all three styles; calendar releases per customer: process style %.3f, event style %.3f, "
                  "own queue %.3f",
                  kArrivalRate, kServiceRate, kCheckCustomers, f[0].meanWait, f[0].utilisation, f[0].queueLength,
                  double(f[0].releases) / double(kCheckCustomers), double(f[1].releases) / double(kCheckCustomers),
                  double(f[2].releases) / double(kCheckCustomers));
    Notes().push_back(note);
    return std::string();
  }();
  return why;
}

// ---------------------------------------------------------------------------
// The comparisons, added at the first measurement, after those of the
// suite's main, so that they are listed after them.

const char* const kProcessName = "8_mm1/velk_process_style";
const char* const kEventName = "8_mm1/velk_event_style_Resource";
const char* const kOwnQueueName = "8_mm1/velk_event_style_own_deque";
const char* const kSimPyName = "8_mm1/simpy_process_style";

void AddComparisonsOnce() {
  static bool added = false;
  if (added) return;
  added = true;
  const std::string n = std::to_string(kCustomers);
  AddComparison({"target 8", "M/M/1 per customer, " + n + " customers in a batch run: processes vs event routines over "
                             "a Resource",
                 kProcessName, kEventName, "customer", kProcessGoal});
  AddComparison({"target 8 (Resource)", "event routines over a Resource vs the same with their own deque",
                 kEventName, kOwnQueueName, "customer", 1.0, true});
  AddComparison({"target 8 (SimPy)", "processes vs the same M/M/1 in Debian's SimPy (python3-simpy)", kProcessName,
                 kSimPyName, "customer", 1.0, true});
}

// The framework's medians per customer, kept for the SimPy note.
std::vector<double> gProcessPerCustomer;
std::vector<double> gSimPyPerCustomer;
std::string gSimPyVersion;
std::optional<std::size_t> gSimPyNote;

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The note of the SimPy figure: customers per second on both sides, kept
// up to date as their runs come in.
void UpdateSimPyNote() {
  const double velk = Median(gProcessPerCustomer), simpy = Median(gSimPyPerCustomer);
  if (velk <= 0 || simpy <= 0) return;
  char note[300];
  std::snprintf(note, sizeof note,
                "target 8 (SimPy): process style %.0f customers/s, SimPy %.0f customers/s (%s; medians of %zu and %zu "
                "runs of %ld customers): SimPy takes %.1f times as long",
                1 / velk, 1 / simpy, gSimPyVersion.c_str(), gProcessPerCustomer.size(), gSimPyPerCustomer.size(),
                kCustomers, simpy / velk);
  if (!gSimPyNote) {
    gSimPyNote = Notes().size();
    Notes().emplace_back();
  }
  Notes()[*gSimPyNote] = note;
}

void BM_Mm1(benchmark::State& state, Style style) {
  AddComparisonsOnce();
  if (const std::string& why = CheckStyles(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  InScratchDir here;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<Mm1Run> run;
    run.emplace(style, kCustomers);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const int status = run->Run();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    const RunFigures f = run->Figures(status);
    run.reset();
    if (!f.ok) {
      state.SkipWithError(f.why.c_str());
      break;
    }
    state.ResumeTiming();
  }
  std::remove("MM1.RPT");
  std::remove("MM1.DAT");
  SetWork(state, double(kCustomers));
  if (style == Style::kProcess && state.iterations() > 0) {
    gProcessPerCustomer.push_back(seconds / double(state.iterations()) / double(kCustomers));
    UpdateSimPyNote();
  }
}

// ---------------------------------------------------------------------------
// Programs run with a fixed argument list: fork and exec, the output read
// through a pipe.

// A program of the figures run as the other figures' programs are, its
// standard output kept.
struct ChildRun {
  ChildResult result;
  std::string out;
};
ChildRun RunProgramArgs(const std::vector<std::string>& args) {
  ChildRun r;
  r.result = RunChild(args, ScratchDir(), &r.out);
  return r;
}

bool ExitedWith(const ChildRun& r, int code) {
  return r.result.ok && WIFEXITED(r.result.status) && WEXITSTATUS(r.result.status) == code;
}

// Why SimPy cannot be run (and the figure is skipped), or empty; the
// version is taken once.
const std::string& SimPyMissing() {
  static const std::string why = [] {
    if (access(kPython, X_OK) != 0) return std::string("no ") + kPython;
    const ChildRun r = RunProgramArgs({kPython, "-I", PROCESS_MM1_SCRIPT, "--version"});
    if (ExitedWith(r, 3)) return std::string("Debian's SimPy (python3-simpy) is not installed");
    if (!ExitedWith(r, 0) || r.out.empty()) return std::string("process_mm1.py --version failed");
    gSimPyVersion = r.out.substr(0, r.out.find('\n'));
    return std::string();
  }();
  return why;
}

void BM_SimPy(benchmark::State& state) {
  AddComparisonsOnce();
  if (const std::string& why = SimPyMissing(); !why.empty()) {
    static bool noted = false;
    if (!noted) Notes().push_back("target 8 (SimPy): skipped: " + why);
    noted = true;
    state.SkipWithError(why.c_str());
    return;
  }
  const std::string customers = std::to_string(kCustomers);
  for (auto _ : state) {
    const ChildRun r = RunProgramArgs({kPython, "-I", PROCESS_MM1_SCRIPT, customers});
    long n = 0;
    double seconds = 0, meanWait = 0, utilisation = 0;
    if (!ExitedWith(r, 0) ||
        std::sscanf(r.out.c_str(), "%ld %lf %lf %lf", &n, &seconds, &meanWait, &utilisation) != 4 ||
        n != kCustomers || !(seconds > 0)) {
      state.SkipWithError("process_mm1.py failed");
      break;
    }
    state.SetIterationTime(seconds);
    gSimPyPerCustomer.push_back(seconds / double(kCustomers));
  }
  SetWork(state, double(kCustomers));
  UpdateSimPyNote();
}

// ---------------------------------------------------------------------------
// Target 9: the probe, in a process of its own, at each count, both ways it
// starts the processes; the smallest of kProbeRuns runs counts.

constexpr int kProbeRuns = 2;

struct Waiting {
  long count = 0;
  bool measured = false;
  double perProcess = 0, started = 0, frame = 0, grouped = 0;
  std::string note;
};
std::vector<Waiting> gWaiting;

bool Probe(const std::vector<std::string>& args, long count, double* perProcess, double* started, double* frame) {
  double best = -1;
  for (int i = 0; i < kProbeRuns; ++i) {
    const ChildRun r = RunProgramArgs(args);
    double per = 0, s = 0, f = 0;
    long n = 0;
    if (!ExitedWith(r, 0) || std::sscanf(r.out.c_str(), "%lf %ld %lf %lf", &per, &n, &s, &f) != 4 || n != count)
      return false;
    if (best < 0 || per < best) {
      best = per;
      *started = s;
      *frame = f;
    }
  }
  *perProcess = best;
  return true;
}

void BM_WaitingMemory(benchmark::State& state) {
  for (auto _ : state) {
    gWaiting.clear();
    for (const long count : kWaitingCounts) {
      Waiting w;
      w.count = count;
      const std::string n = std::to_string(count);
      double ignored = 0, ignoredFrame = 0;
      if (access(PROCESS_PROBE_BINARY, X_OK) != 0) {
        w.note = std::string("no program at ") + PROCESS_PROBE_BINARY;
      } else if (!Probe({PROCESS_PROBE_BINARY, n}, count, &w.perProcess, &w.started, &w.frame) ||
                 !Probe({PROCESS_PROBE_BINARY, "--grouped", n}, count, &w.grouped, &ignored, &ignoredFrame)) {
        w.note = "the process probe failed";
      } else {
        w.measured = true;
      }
      gWaiting.push_back(w);
    }
  }
}

}  // namespace

void PrintWaitingProcesses() {
  if (gWaiting.empty()) return;
  std::printf("\nProcesses waiting for a resource (velk_process_probe, a process of its own)\n");
  for (const Waiting& w : gWaiting) {
    if (!w.measured) {
      std::printf("  %ld waiting: not measured: %s\n", w.count, w.note.c_str());
      continue;
    }
    std::printf("  %ld waiting, started at once: %.1f resident bytes per process (%.1f right after the Starts, "
                "their frames and start entries; a frame asks %.0f bytes of operator new)\n",
                w.count, w.perProcess, w.started, w.frame);
    std::printf("  %ld waiting, started by a process in groups of 50: %.1f resident bytes per process\n", w.count,
                w.grouped);
  }
}

std::vector<std::string> WaitingProcessVerdicts() {
  std::vector<std::string> lines;
  char line[256];
  for (const Waiting& w : gWaiting) {
    if (w.measured)
      std::snprintf(line, sizeof line, "target 9: %.1f resident bytes per waiting process at %ld waiting (goal %.0f) %s",
                    w.perProcess, w.count, kWaitingResidentGoal, w.perProcess <= kWaitingResidentGoal ? "met" : "missed");
    else
      std::snprintf(line, sizeof line,
                    "target 9: resident bytes per waiting process at %ld waiting not measured (goal %.0f) missed",
                    w.count, kWaitingResidentGoal);
    lines.emplace_back(line);
  }
  return lines;
}

namespace {

// Registered as the program starts; the filter of the command line picks
// them as it picks the others.
const bool gRegistered = [] {
  benchmark::RegisterBenchmark(kProcessName, BM_Mm1, Style::kProcess)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark(kEventName, BM_Mm1, Style::kEvent)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark(kOwnQueueName, BM_Mm1, Style::kOwnQueue)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark(kSimPyName, BM_SimPy)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(3)
      ->UseManualTime();
  benchmark::RegisterBenchmark("9_waiting_processes/velk_process_probe", BM_WaitingMemory)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(1);
  return true;
}();

}  // namespace

}  // namespace velk_bench
