// A whole ECO run in the process, from the project defaults to the closed
// files, against Odeint's controlled Dormand-Prince stepper integrating the
// same equations to the same recording times. Like the framework, the
// reference makes a report file and a data file, writes the framework's
// report lines and data-file header to them, then a data line per
// recording time (the same columns in the same format, built in a buffer
// with the framework's number writer) and the time line to the console, a
// line at a time with one write(2) each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <boost/numeric/odeint.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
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

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text cut after each line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t next = text.find('\n', at);
    next = next == std::string::npos ? text.size() : next + 1;
    lines.push_back(text.substr(at, next - at));
    at = next;
  }
  return lines;
}

// The lines of the framework's run other than its data lines: the whole
// report file (the ECO project's defaults ask for no report: the file is
// made and stays empty), and the data file up to ";$DATA".
struct RunText {
  std::vector<std::string> report;
  std::vector<std::string> dataHeader;
};

RunText FrameworkText() {
  VelkEcoRun();
  RunText text;
  text.report = Lines(ReadFile(ScratchFile("ECO.RPT")));
  for (const std::string& line : Lines(ReadFile(ScratchFile("ECO.DAT")))) {
    text.dataHeader.push_back(line);
    if (line.rfind(";$DATA", 0) == 0) break;
  }
  ConsoleSink().clear();
  return text;
}

bool WriteLine(int fd, const char* data, std::size_t n) {
  return ::write(fd, data, n) == static_cast<ssize_t>(n);
}

// One data line as the recorded-data file has it: two blanks and the value
// fixed in 13 columns with 6 decimals per column, CR LF, built in a buffer
// and written with one write(2); and the time in 16 columns to the console.
struct LineWriter {
  int fd;
  bool* ok;
  void operator()(const EcoState& x, double t) const {
    char buf[8 * (2 + kMaxFixChars) + 2];
    char* p = buf;
    auto column = [&p](double v) {
      *p++ = ' ';
      *p++ = ' ';
      p = FixTo(p, v, 13, 6);
    };
    column(t);
    for (double v : x) column(v);
    column(Solar(t));
    *p++ = '\r';
    *p++ = '\n';
    *ok = WriteLine(fd, buf, static_cast<std::size_t>(p - buf)) && *ok;
    char time[kMaxFixChars + 2];
    char* e = FixTo(time, t, 16, 6);
    *e++ = '\r';
    *e++ = '\n';
    Console << std::string_view(time, static_cast<std::size_t>(e - time));
  }
};

bool OdeintEcoRun(const std::vector<double>& times, const RunText& text, const std::string& reportPath,
                  const std::string& dataPath) {
  namespace odeint = boost::numeric::odeint;
  const int report = ::open(reportPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  const int data = ::open(dataPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = report >= 0 && data >= 0;
  for (const std::string& line : text.report) ok = WriteLine(report, line.data(), line.size()) && ok;
  for (const std::string& line : text.dataHeader) ok = WriteLine(data, line.data(), line.size()) && ok;
  EcoState x{0.83, 0.003, 0.0001, 0.0, 0.0};
  auto stepper = odeint::make_controlled(0.0, 1.0E-5, odeint::runge_kutta_dopri5<EcoState>());
  odeint::integrate_times(stepper, EcoSystem, x, times.begin(), times.end(), kRecordDelta, LineWriter{data, &ok});
  if (report >= 0) ok = ::close(report) == 0 && ok;
  if (data >= 0) ok = ::close(data) == 0 && ok;
  return ok;
}

void BM_OdeintEcoRun(benchmark::State& state) {
  std::vector<double> times;
  for (int k = 0; k < kRecordings; ++k) times.push_back(k * kRecordDelta);
  if (ScratchFile("ECO.RPT").size() > 79) {
    state.SkipWithError("the scratch directory's path is too long for a VELK file name");
    return;
  }
  const RunText text = FrameworkText();
  const std::string report = ScratchFile("ODEINT.RPT"), data = ScratchFile("ODEINT.DAT");
  std::string& sink = ConsoleSink();
  if (text.dataHeader.empty() || !OdeintEcoRun(times, text, report, data)) {
    state.SkipWithError("cannot write the reference files");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(report.c_str());
    std::remove(data.c_str());
    sink.clear();
    state.ResumeTiming();
    OdeintEcoRun(times, text, report, data);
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
