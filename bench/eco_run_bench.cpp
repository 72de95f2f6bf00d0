// A whole ECO run in the process, from the project defaults to the closed
// files, against Odeint's controlled Dormand-Prince stepper integrating the
// same equations to the same recording times and writing the same columns in
// the same format.
#include <benchmark/benchmark.h>

#include <boost/numeric/odeint.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "bench_support.hpp"
#include "calendar/event_calendar.hpp"
#include "executive/control.hpp"
#include "executive/run_driver.hpp"
#include "model/eco_model.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"

namespace velk_bench {

namespace {

using namespace velk;

constexpr double kRecordDelta = 0.025;
constexpr int kRecordings = 81;  // 0, 0.025, ..., 2.0

// Data lines of a recorded-data file: the lines after ";$DATA".
int CountDataLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  int n = 0;
  bool data = false;
  while (std::getline(in, line)) {
    if (data) ++n;
    if (line.rfind(";$DATA", 0) == 0) data = true;
  }
  return data ? n : -1;
}

void VelkEcoRun() {
  FreshProgram();
  RprtFileName = ScratchFile("ECO.RPT");
  DataFileName = ScratchFile("ECO.DAT");
  Hooks.EventHook = eco::Events;
  Hooks.InitHook = eco::InitialValues;
  Hooks.DerivHook = eco::Equations;
  PROJECTDEFAULTS();
  INITRUN();
  eco::InitialValues();
  Sim.NumEquations = 6;
  CONTROL();
  ReportFile.Close();
  DataFile.Close();
}

void BM_VelkEcoRun(benchmark::State& state) {
  if (ScratchFile("ECO.RPT").size() > 79) {
    state.SkipWithError("the scratch directory's path is too long for a VELK file name");
    return;
  }
  std::string& sink = ConsoleSink();
  VelkEcoRun();
  // Besides the recording times the run writes a line at its first step
  // (the save pending from the start) and one past the end time.
  const int lines = CountDataLines(ScratchFile("ECO.DAT"));
  if (lines < kRecordings) {
    state.SkipWithError(("the ECO run wrote only " + std::to_string(lines) + " data lines").c_str());
    return;
  }
  static bool noted = false;
  if (!noted && lines != kRecordings) {
    Notes().push_back("ECO run: the framework writes " + std::to_string(lines) + " data lines, the reference " +
                      std::to_string(kRecordings));
    noted = true;
  }
  // Every run writes new files: the old ones go first, with the clock
  // stopped (truncating a file that has data costs a file system more than
  // making a new one, and differently from run to run).
  const std::string report = ScratchFile("ECO.RPT"), data = ScratchFile("ECO.DAT");
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(report.c_str());
    std::remove(data.c_str());
    sink.clear();
    state.ResumeTiming();
    VelkEcoRun();
  }
  SetWork(state, 1);
}

// ---------------------------------------------------------------------------
// The reference: the five differential equations on doubles; the solar input
// (SS(6) of the model) is the algebraic one, computed where it is written.

using EcoState = std::array<double, 5>;

double Solar(double t) { return ((std::sin(6.283185307176609 * t) * 0.635) + 1) * 95.9; }

void EcoSystem(const EcoState& x, EcoState& dxdt, double t) {
  dxdt[0] = Solar(t) - (4.03 * x[0]);
  dxdt[1] = (0.48 * x[0]) - (17.87 * x[1]);
  dxdt[2] = (4.85 * x[1]) - (4.65 * x[2]);
  dxdt[3] = (2.55 * x[0]) + (6.12 * x[1]);
  dxdt[4] = ((6.9 * x[1]) + x[0]) + (2.7 * x[2]);
}

// One data line as the recorded-data file has it: two blanks and the value
// fixed in 13 columns with 6 decimals per column, CR LF, flushed. The
// framework's own formatter writes the numbers, so that both sides do the
// same formatting work and the comparison is of the rest.
struct LineWriter {
  std::FILE* f;
  std::string* line;
  void operator()(const EcoState& x, double t) const {
    std::string& s = *line;
    s.clear();
    s += "  ";
    s += Fix(t, 13, 6);
    for (double v : x) {
      s += "  ";
      s += Fix(v, 13, 6);
    }
    s += "  ";
    s += Fix(Solar(t), 13, 6);
    s += "\r\n";
    std::fwrite(s.data(), 1, s.size(), f);
    std::fflush(f);
  }
};

bool OdeintEcoRun(const std::vector<double>& times, const std::string& path, std::string& line) {
  namespace odeint = boost::numeric::odeint;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  EcoState x{0.83, 0.003, 0.0001, 0.0, 0.0};
  auto stepper = odeint::make_controlled(0.0, 1.0E-5, odeint::runge_kutta_dopri5<EcoState>());
  odeint::integrate_times(stepper, EcoSystem, x, times.begin(), times.end(), kRecordDelta, LineWriter{f, &line});
  return std::fclose(f) == 0;
}

void BM_OdeintEcoRun(benchmark::State& state) {
  std::vector<double> times;
  for (int k = 0; k < kRecordings; ++k) times.push_back(k * kRecordDelta);
  const std::string path = ScratchFile("ODEINT.DAT");
  std::string line;
  if (!OdeintEcoRun(times, path, line)) {
    state.SkipWithError("cannot write the reference data file");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(path.c_str());
    state.ResumeTiming();
    OdeintEcoRun(times, path, line);
  }
  SetWork(state, 1);
}

}  // namespace

void RegisterEcoRunBenchmarks() {
  benchmark::RegisterBenchmark("2_eco_run/velk_CONTROL", BM_VelkEcoRun)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
  benchmark::RegisterBenchmark("2_eco_run/odeint_dopri5", BM_OdeintEcoRun)
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(0.2);
  AddComparison({"target 2", "whole ECO run (recording times 0, 0.025, ..., 2.0) vs Odeint controlled dopri5 + integrate_times",
                 "2_eco_run/velk_CONTROL", "2_eco_run/odeint_dopri5", "run", 1.0});
}

}  // namespace velk_bench
