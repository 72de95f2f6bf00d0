// Whole programs as processes of their own, each run timed from the fork to
// the wait (real time), through memory_check's child runner, in a folder of
// the scratch directory where the programs make their files:
//
// - target 10, the M/M/1 model program of events (mm1_events_program.cpp:
//   velk.hpp, its ModelDefinition and RunProgram, run as `--batch` up to
//   time 200 000, its waits in a Tally, its report and data file written)
//   against a bare C++ heap loop (mm1_bare_loop.cpp: a std::priority_queue
//   of events) drawing the same numbers from the framework's streams with
//   the same exponentials, time per run. A check before the first
//   measurement runs both once: the same count of waits and the same mean
//   wait, or the figures are skipped.
// - beside it, both with nothing to simulate (EndTime 0, and END 0 for the
//   loop): what the program costs around its event loop (start-up, set-up,
//   files and reports).
// - the start-up of eco --version against an empty C++ program, and the
//   M/M/1 run and eco --version built with the C++ run-time linked in
//   (-static-libstdc++ -static-libgcc) and fully static, against their
//   default builds: what dynamic loading costs a start. A note gives the
//   figures side by side.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "memory_check.hpp"
#include "program_bench.hpp"

#ifndef MM1_PROGRAM_BINARY
#error "MM1_PROGRAM_BINARY must name the built velk_mm1_events_program"
#endif
#ifndef MM1_BARE_LOOP_BINARY
#error "MM1_BARE_LOOP_BINARY must name the built velk_mm1_bare_loop"
#endif
#ifndef EMPTY_PROGRAM_BINARY
#error "EMPTY_PROGRAM_BINARY must name the built velk_empty_program"
#endif
#ifndef ECO_BINARY
#error "ECO_BINARY must name the built eco program"
#endif

namespace velk_bench {

namespace {

constexpr double kProgramGoal = 2.5;
// The two mean waits agree to this fraction of the mean: the tally updates
// its mean by Welford's way, the loop divides a sum.
constexpr double kMeanWaitTolerance = 1e-9;

const char* const kProgramName = "10_program/velk_mm1_events_batch";
const char* const kBareName = "10_program/bare_heap_loop";
const char* const kProgramEmptyName = "10_program/velk_mm1_events_batch_end0";
const char* const kBareEmptyName = "10_program/bare_heap_loop_end0";
const char* const kEcoName = "10_startup/eco_version";
const char* const kEmptyName = "10_startup/empty_program";
const char* const kProgramRuntimeName = "10_static/velk_mm1_events_batch_static_runtime";
const char* const kProgramStaticName = "10_static/velk_mm1_events_batch_fully_static";
const char* const kEcoRuntimeName = "10_static/eco_version_static_runtime";
const char* const kEcoStaticName = "10_static/eco_version_fully_static";
const char* const kEmptyStaticName = "10_static/empty_program_fully_static";

// The folder the programs run in, made once.
const std::string& ProgramDir() {
  static const std::string dir = [] {
    const std::string d = ScratchFile("programs");
    mkdir(d.c_str(), 0755);
    return d;
  }();
  return dir;
}

bool ExitedZero(const ChildResult& r) { return r.ok && WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The number after label in text, if there is one.
std::optional<double> NumberAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return std::nullopt;
  double v = 0;
  if (std::sscanf(text.c_str() + at + label.size(), "%lf", &v) != 1) return std::nullopt;
  return v;
}

// Both sides of target 10 run once: the same waits with the same mean, or
// why not; a note gives the figures.
const std::string& CheckSameWork() {
  static const std::string why = [] {
    const ChildResult program = RunChild({MM1_PROGRAM_BINARY, "--batch"}, ProgramDir(), nullptr);
    if (!ExitedZero(program)) return std::string("the M/M/1 program's batch run failed");
    const std::string report = ReadFile(ProgramDir() + "/MM1.RPT");
    const auto waits = NumberAfter(report, "WAITS"), mean = NumberAfter(report, "MEAN WAIT");
    if (!waits || !mean) return std::string("the M/M/1 program's report has no WAITS and MEAN WAIT");
    std::string out;
    const ChildResult bare = RunChild({MM1_BARE_LOOP_BINARY}, ProgramDir(), &out);
    long long bareWaits = 0;
    double bareMean = 0;
    if (!ExitedZero(bare) || std::sscanf(out.c_str(), "%lld %lf", &bareWaits, &bareMean) != 2)
      return std::string("the bare loop failed");
    char line[300];
    if (double(bareWaits) != *waits || !(std::fabs(bareMean - *mean) <= kMeanWaitTolerance * std::fabs(*mean))) {
      std::snprintf(line, sizeof line,
                    "the bare loop does other work than the program: %lld waits of mean %.11f against %.0f of mean "
                    "%.11f",
                    bareWaits, bareMean, *waits, *mean);
      return std::string(line);
    }
    std::snprintf(line, sizeof line,
                  "target 10: M/M/1 (lambda 0.9, mu 1) up to time 200000: %lld waits of mean %.9f in the program, "
                  "%.9f in the bare loop",
                  bareWaits, *mean, bareMean);
    Notes().push_back(line);
    return std::string();
  }();
  return why;
}

// The real time per run of every benchmark here, one entry a repetition,
// for the note on static linking.
std::map<std::string, std::vector<double>> gPerRun;
std::optional<std::size_t> gStaticNote;

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double MedianMs(const char* name) {
  const auto it = gPerRun.find(name);
  return it == gPerRun.end() ? -1 : Median(it->second) * 1e3;
}

std::string Ms(double ms) {
  if (ms < 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f ms", ms);
  return buf;
}

// The figures of the builds side by side, kept up to date as their runs
// come in; the share of eco's start beyond an empty program's that the
// fully static build saves is what dynamic loading costs it.
void UpdateStaticNote() {
  const double eco = MedianMs(kEcoName), ecoRuntime = MedianMs(kEcoRuntimeName), ecoStatic = MedianMs(kEcoStaticName);
  const double empty = MedianMs(kEmptyName), emptyStatic = MedianMs(kEmptyStaticName);
  const double mm1 = MedianMs(kProgramName), mm1Runtime = MedianMs(kProgramRuntimeName),
               mm1Static = MedianMs(kProgramStaticName);
  if (eco < 0 && mm1 < 0) return;
  std::string note = "target 10 (static): eco --version " + Ms(eco) + ", C++ run-time static " + Ms(ecoRuntime) +
                     ", fully static " + Ms(ecoStatic) + "; an empty program " + Ms(empty) + ", fully static " +
                     Ms(emptyStatic) + "; the M/M/1 run " + Ms(mm1) + ", " + Ms(mm1Runtime) + ", " + Ms(mm1Static);
  if (eco > 0 && ecoStatic > 0 && empty > 0 && eco > empty) {
    char share[160];
    std::snprintf(share, sizeof share,
                  " (medians; fully static takes away %.0f%% of what eco's start costs beyond an empty program's)",
                  100 * (eco - ecoStatic) / (eco - empty));
    note += share;
  }
  if (!gStaticNote) {
    gStaticNote = Notes().size();
    Notes().emplace_back();
  }
  Notes()[*gStaticNote] = note;
}

void AddComparisonsOnce() {
  static bool added = false;
  if (added) return;
  added = true;
  AddComparison({"target 10",
                 "M/M/1 of events up to time 200000 as whole processes: the model program (--batch, report and data "
                 "file) vs a bare std::priority_queue loop of the same draws",
                 kProgramName, kBareName, "run", kProgramGoal, false, {}, 0,
                 "the event loop: the calendar (ScheduleEntry, CONTROL, REMOVE, NEXTEVENTS) is some 35% of the "
                 "program's profile, about 30 ns an event, against the bare loop's heap at about 14 ns; "
                 "PortableLog, the exponentials' logarithm, is over 40% of both; start-up, set-up and reports "
                 "about 1 ms more than the bare loop's start (target 10 (fixed))"});
  AddComparison({"target 10 (fixed)",
                 "the same two with nothing to simulate (EndTime 0; END 0): start-up, set-up, files and reports",
                 kProgramEmptyName, kBareEmptyName, "run", 1.0, true});
  AddComparison({"target 10 (start-up)", "eco --version vs an empty C++ program, whole processes", kEcoName,
                 kEmptyName, "start", 1.0, true});
  AddComparison({"target 10 (eco runtime)", "eco --version with -static-libstdc++ -static-libgcc vs the default build",
                 kEcoRuntimeName, kEcoName, "start", 1.0, true});
  AddComparison({"target 10 (eco static)", "eco --version fully static vs the default build", kEcoStaticName,
                 kEcoName, "start", 1.0, true});
  AddComparison({"target 10 (M/M/1 runtime)",
                 "the M/M/1 program with -static-libstdc++ -static-libgcc vs the default build", kProgramRuntimeName,
                 kProgramName, "run", 1.0, true});
  AddComparison({"target 10 (M/M/1 static)", "the M/M/1 program fully static vs the default build",
                 kProgramStaticName, kProgramName, "run", 1.0, true});
}

// One program run per iteration, its exit status checked.
void BM_Program(benchmark::State& state, const char* name, std::vector<std::string> args, bool checked) {
  AddComparisonsOnce();
  if (checked) {
    if (const std::string& why = CheckSameWork(); !why.empty()) {
      state.SkipWithError(why.c_str());
      return;
    }
  }
  if (access(args[0].c_str(), X_OK) != 0) {
    state.SkipWithError(("no program at " + args[0]).c_str());
    return;
  }
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const ChildResult r = RunChild(args, ProgramDir(), nullptr);
    if (!ExitedZero(r)) {
      state.SkipWithError((args[0] + " failed").c_str());
      return;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  SetWork(state, 1);
  if (state.iterations() > 0) {
    gPerRun[name].push_back(seconds / double(state.iterations()));
    UpdateStaticNote();
  }
}

void Register(const char* name, std::vector<std::string> args, bool checked, benchmark::TimeUnit unit) {
  benchmark::RegisterBenchmark(name, BM_Program, name, std::move(args), checked)
      ->Unit(unit)
      ->MinTime(0.2)
      ->UseRealTime();
}

}  // namespace

void RegisterProgramBenchmarks() {
  const auto ms = benchmark::kMillisecond, us = benchmark::kMicrosecond;
  Register(kProgramName, {MM1_PROGRAM_BINARY, "--batch"}, true, ms);
  Register(kBareName, {MM1_BARE_LOOP_BINARY}, true, ms);
  Register(kProgramEmptyName, {MM1_PROGRAM_BINARY, "--batch", "--set", "EndTime=0"}, true, us);
  Register(kBareEmptyName, {MM1_BARE_LOOP_BINARY, "0"}, true, us);
  Register(kEcoName, {ECO_BINARY, "--version"}, false, us);
  Register(kEmptyName, {EMPTY_PROGRAM_BINARY}, false, us);
  Register(kProgramRuntimeName, {MM1_PROGRAM_STATIC_RUNTIME_BINARY, "--batch"}, true, ms);
  Register(kEcoRuntimeName, {ECO_STATIC_RUNTIME_BINARY, "--version"}, false, us);
  Register(kEmptyStaticName, {EMPTY_PROGRAM_STATIC_BINARY}, false, us);
#if defined(MM1_PROGRAM_STATIC_BINARY) && defined(ECO_STATIC_BINARY)
  Register(kProgramStaticName, {MM1_PROGRAM_STATIC_BINARY, "--batch"}, true, ms);
  Register(kEcoStaticName, {ECO_STATIC_BINARY, "--version"}, false, us);
#else
  Notes().push_back("target 10 (static): no fully static builds (the static curses archives were not found)");
#endif
}

}  // namespace velk_bench
