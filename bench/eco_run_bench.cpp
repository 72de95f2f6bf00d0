// A whole ECO run in the process as `eco --batch` makes it (the program
// entry with the ECO model, writing ECO.RPT and ECO.DAT in the scratch
// directory), against two others writing the same files:
//
// - target 2: Odeint's controlled Dormand-Prince stepper integrating the same
//   equations to the same recording times. It writes the framework's report
//   text and data-file header, then a data line per recording time (the same
//   columns in the same format, built in a buffer with the framework's number
//   writer) and the time line to the console. It makes as few write(2) calls
//   as the files allow: the data file is flushed after every data line, so
//   each data line is one write, the header going with the first.
// - target 7, the floor of a run: the framework's own two files, byte for
//   byte, written with those same calls, plus a plain double-precision
//   Fehlberg 4(5) step of the framework's accepted steps on the same
//   equations.
//
// Each of the two is measured twice. Once doing the work a run is required
// to do besides computing and writing (RequiredWork below: the name checks,
// the fstat and the lock at each open, the signal handlers, the report's
// date, the report in two writes); that is the comparison with a goal. And
// once bare, without it (the report in one write when it is closed), shown
// beside it so that a reader sees what the requirements cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/numeric/odeint.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "bench_support.hpp"
#include "eco_run_bench.hpp"
#include "model/eco_model.hpp"
#include "program/program_entry.hpp"
#include "sim/sim_common.hpp"

namespace velk_bench {

namespace {

using namespace velk;

constexpr double kRecordDelta = 0.025;
constexpr int kRecordings = 81;  // 0, 0.025, ..., 2.0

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

// Every run writes new files (the program makes them only when they do not
// exist): the old ones go first, with the clock stopped.
void RemoveFiles(const char* report, const char* data) {
  std::remove(report);
  std::remove(data);
}

// The program as `eco --batch` runs it; its exit status.
int VelkEcoRun(const ModelDefinition& model) {
  FreshProgram();
  std::string program = "eco", batch = "--batch";
  char* argv[] = {program.data(), batch.data(), nullptr};
  return RunProgram(2, argv, model);
}

// ---------------------------------------------------------------------------
// What the framework's run writes, taken once from a run of it: the report
// file, the data file up to ";$DATA" and its data lines, the console text;
// and the steps it accepted, the times at their ends (the first is the start
// time).

struct RunText {
  std::string report;
  std::string dataHeader;
  std::vector<std::string> dataLines;
  std::string console;
  std::vector<double> stepEnds;
};

// The equations as the step recorder sees them: a new LastTime means the
// step that ended there was accepted.
std::vector<double>* gStepEnds = nullptr;
double gLastTNOW = 0;

void RecordingEquations() {
  if (gStepEnds->empty() || double(Sim.LastTime) != gStepEnds->back()) gStepEnds->push_back(double(Sim.LastTime));
  gLastTNOW = double(Sim.TNOW);
  eco::Equations();
}

// Empty data lines when the run did not make its files.
RunText FrameworkText() {
  RunText text;
  ModelDefinition model = eco::Model();
  model.DerivHook = RecordingEquations;
  gStepEnds = &text.stepEnds;
  RemoveFiles("ECO.RPT", "ECO.DAT");
  const int status = VelkEcoRun(model);
  gStepEnds = nullptr;
  if (status != 0) return text;
  // The last step ends at the last evaluation of the equations.
  if (!text.stepEnds.empty() && gLastTNOW > text.stepEnds.back()) text.stepEnds.push_back(gLastTNOW);
  text.report = ReadFile("ECO.RPT");
  bool data = false;
  for (std::string& line : Lines(ReadFile("ECO.DAT"))) {
    if (data) {
      text.dataLines.push_back(std::move(line));
      continue;
    }
    text.dataHeader += line;
    if (line.rfind(";$DATA", 0) == 0) data = true;
  }
  text.console = ConsoleSink();
  ConsoleSink().clear();
  RemoveFiles("ECO.RPT", "ECO.DAT");
  return text;
}

const RunText& TheRunText() {
  static const RunText text = [] {
    InScratchDir here;
    return FrameworkText();
  }();
  return text;
}

// Why the benchmarks cannot run, or empty.
std::string Unrunnable() {
  if (ScratchFile("ECO.RPT").size() > 79) return "the scratch directory's path is too long for a VELK file name";
  const RunText& text = TheRunText();
  if (text.dataLines.size() < std::size_t(kRecordings))
    return "the ECO run wrote only " + std::to_string(text.dataLines.size()) + " data lines";
  if (text.report.empty()) return "the ECO run wrote no report";
  return {};
}

void BM_VelkEcoRun(benchmark::State& state) {
  if (const std::string why = Unrunnable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  InScratchDir here;
  std::string& sink = ConsoleSink();
  const ModelDefinition model = eco::Model();
  for (auto _ : state) {
    state.PauseTiming();
    RemoveFiles("ECO.RPT", "ECO.DAT");
    sink.clear();
    state.ResumeTiming();
    if (VelkEcoRun(model) != 0) {
      state.SkipWithError("eco --batch failed");
      break;
    }
  }
  RemoveFiles("ECO.RPT", "ECO.DAT");
  SetWork(state, 1);
}

bool WriteAll(int fd, const char* data, std::size_t n) {
  return ::write(fd, data, n) == static_cast<ssize_t>(n);
}

int MakeFile(const char* name) { return ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }

// ---------------------------------------------------------------------------
// The work a run must do besides computing and writing its lines, made with
// the calls the framework makes for it (strace shows them), each for what
// requires it:
//
// - the name checks, lstat of each file's name and stat of its folder: the
//   report and the data file must not be one file under two names (links,
//   "sub/..");
// - at each open, fstat: only a regular file is locked and has old contents
//   to cut off (a device or a pipe is written as it is);
// - at each open, the lock (fcntl F_SETLK): a file another run is writing
//   is refused, not written over;
// - five signal handlers installed, the old dispositions kept in the same
//   call, and put back at the end: after a signal the program ends with
//   128 + n, its files flushed, whole and closed; a pipe or a size limit
//   comes back as an error of the write;
// - the report's date and time: the clock and the local time;
// - the report in two writes: the echo of the set-up before the run, so
//   that a run that fails leaves it, and the rest at the end.

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

extern "C" void NoteSignal(int) {}

struct RequiredWork {
  struct sigaction before[std::size(kHandledSignals) + std::size(kIgnoredSignals)];

  static bool NamesApart(const char* report, const char* data) {
    struct stat a {}, b {}, folder {};
    const bool newReport = ::lstat(report, &a) != 0 && ::stat(".", &folder) == 0;
    const bool newData = ::lstat(data, &b) != 0 && ::stat(".", &folder) == 0;
    return newReport && newData;
  }
  static int OpenLocked(const char* name) {
    const int fd = MakeFile(name);
    if (fd < 0) return fd;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      ::fcntl(fd, F_SETLK, &lock);
    }
    return fd;
  }
  void InstallHandlers() {
    struct sigaction sa {}, ignore {};
    sa.sa_handler = NoteSignal;
    sigemptyset(&sa.sa_mask);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    std::size_t k = 0;
    for (int sig : kHandledSignals) ::sigaction(sig, &sa, &before[k++]);
    for (int sig : kIgnoredSignals) ::sigaction(sig, &ignore, &before[k++]);
  }
  void RestoreHandlers() {
    std::size_t k = 0;
    for (int sig : kHandledSignals) ::sigaction(sig, &before[k++], nullptr);
    for (int sig : kIgnoredSignals) ::sigaction(sig, &before[k++], nullptr);
  }
  static void ReportDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    benchmark::DoNotOptimize(::localtime_r(&now, &local));
  }
};

// Where the report's echo ends: the second write starts with the last
// page's form feed.
std::size_t EchoLength(const std::string& report) {
  const std::size_t ff = report.rfind('\f');
  return ff == std::string::npos ? report.size() : ff;
}

// The files of a reference run, opened and closed with or without the
// required work; the report written in two parts or in one.
class ReferenceFiles {
 public:
  ReferenceFiles(const char* report, const char* data, const std::string& reportText, bool required)
      : reportText_(reportText), required_(required) {
    if (required_) {
      ok_ = RequiredWork::NamesApart(report, data);
      work_.InstallHandlers();
      report_ = RequiredWork::OpenLocked(report);
      data_ = RequiredWork::OpenLocked(data);
      RequiredWork::ReportDate();
    } else {
      report_ = MakeFile(report);
      data_ = MakeFile(data);
    }
    ok_ = report_ >= 0 && data_ >= 0 && ok_;
    // The echo goes out before the run.
    if (required_) ok_ = WriteAll(report_, reportText_.data(), EchoLength(reportText_)) && ok_;
  }
  int data() const { return data_; }
  bool* ok() { return &ok_; }
  // The rest of the report, and both files closed; whether all went well.
  bool Finish() {
    const std::size_t from = required_ ? EchoLength(reportText_) : 0;
    ok_ = WriteAll(report_, reportText_.data() + from, reportText_.size() - from) && ok_;
    if (data_ >= 0) ok_ = ::close(data_) == 0 && ok_;
    if (report_ >= 0) ok_ = ::close(report_) == 0 && ok_;
    if (required_) work_.RestoreHandlers();
    return ok_;
  }

 private:
  const std::string& reportText_;
  bool required_;
  bool ok_ = true;
  int report_ = -1, data_ = -1;
  RequiredWork work_{};
};

// ---------------------------------------------------------------------------
// Target 2's reference: the five differential equations on doubles; the
// solar input (SS(6) of the model) is the algebraic one, computed where it
// is written.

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
// fixed in 13 columns with 6 decimals per column, CR LF, built in a buffer
// after what is still held for the file (the header, before the first line)
// and written with one write(2); and the time in 16 columns to the console.
struct LineWriter {
  int fd;
  std::string* held;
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
    const std::size_t n = static_cast<std::size_t>(p - buf);
    if (held->empty()) {
      *ok = WriteAll(fd, buf, n) && *ok;
    } else {
      held->append(buf, n);
      *ok = WriteAll(fd, held->data(), held->size()) && *ok;
      held->clear();
    }
    char time[kMaxFixChars + 2];
    char* e = FixTo(time, t, 16, 6);
    *e++ = '\r';
    *e++ = '\n';
    Console << std::string_view(time, static_cast<std::size_t>(e - time));
  }
};

bool OdeintEcoRun(const std::vector<double>& times, const RunText& text, bool required) {
  namespace odeint = boost::numeric::odeint;
  ReferenceFiles files("ODEINT.RPT", "ODEINT.DAT", text.report, required);
  std::string held = text.dataHeader;
  EcoState x{0.83, 0.003, 0.0001, 0.0, 0.0};
  auto stepper = odeint::make_controlled(0.0, 1.0E-5, odeint::runge_kutta_dopri5<EcoState>());
  odeint::integrate_times(stepper, EcoSystem, x, times.begin(), times.end(), kRecordDelta,
                          LineWriter{files.data(), &held, files.ok()});
  return files.Finish();
}

template <bool kRequired>
void BM_OdeintEcoRun(benchmark::State& state) {
  if (const std::string why = Unrunnable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  std::vector<double> times;
  for (int k = 0; k < kRecordings; ++k) times.push_back(k * kRecordDelta);
  const RunText& text = TheRunText();
  InScratchDir here;
  std::string& sink = ConsoleSink();
  for (auto _ : state) {
    state.PauseTiming();
    RemoveFiles("ODEINT.RPT", "ODEINT.DAT");
    sink.clear();
    state.ResumeTiming();
    if (!OdeintEcoRun(times, text, kRequired)) {
      state.SkipWithError("cannot write the reference files");
      break;
    }
  }
  RemoveFiles("ODEINT.RPT", "ODEINT.DAT");
  SetWork(state, 1);
}

// ---------------------------------------------------------------------------
// The floor of a run: the framework's accepted steps as plain Fehlberg 4(5)
// steps on doubles (the same stages, the fifth-order result kept, the error
// estimate made), and the framework's files written byte for byte with the
// calls the data file's flush needs: the header and the first data line in
// one write, then one write per data line, the report in one write when it
// is closed. The console text goes to the console's sink as the program's
// does.

struct FloorStepper {
  EcoState y{0.83, 0.003, 0.0001, 0.0, 0.0};
  EcoState k1{};
  double error = 0;

  FloorStepper() { EcoSystem(y, k1, 0); }

  void Step(double t0, double h) {
    EcoState s, k2, k3, k4, k5, k6;
    for (int i = 0; i < 5; ++i) s[i] = y[i] + k1[i] * (0.25 * h);
    EcoSystem(s, k2, t0 + 0.25 * h);
    for (int i = 0; i < 5; ++i) s[i] = y[i] + (k1[i] + k2[i] * 3) * ((3 * h) / 32);
    EcoSystem(s, k3, t0 + 0.375 * h);
    for (int i = 0; i < 5; ++i) s[i] = y[i] + ((k1[i] * 1932) + ((k3[i] * 7296) - (k2[i] * 7200))) * (h / 2197);
    EcoSystem(s, k4, t0 + (12 * h) / 13);
    for (int i = 0; i < 5; ++i)
      s[i] = y[i] + (((k1[i] * 8341) - (k4[i] * 845)) + ((k3[i] * 29440) - (k2[i] * 32832))) * (h / 4104);
    EcoSystem(s, k5, t0 + h);
    for (int i = 0; i < 5; ++i)
      s[i] = y[i] + (((k1[i] * (-6080)) + ((k4[i] * 9295) - (k5[i] * 5643))) + ((k2[i] * 41040) - (k3[i] * 28352))) *
                        (h / 20520);
    EcoSystem(s, k6, t0 + 0.5 * h);
    double top = 0;
    for (int i = 0; i < 5; ++i) {
      const double next = y[i] + (((k1[i] * 902880) + ((k4[i] * 3855735) - (k5[i] * 1371249))) +
                                  ((k3[i] * 3953664) + (k6[i] * 277020))) *
                                     (h / 7618050);
      const double e = std::fabs(((k1[i] * (-2090)) + ((k4[i] * 21970) - (k5[i] * 15048))) +
                                 ((k3[i] * 22528) - (k6[i] * 27360))) /
                       ((std::fabs(y[i]) + std::fabs(next)) + 1.0E-300);
      top = e > top ? e : top;
      y[i] = next;
    }
    error = top;
    EcoSystem(y, k1, t0 + h);
  }
};

bool FloorRun(const RunText& text, bool required) {
  ReferenceFiles files("FLOOR.RPT", "FLOOR.DAT", text.report, required);
  const int data = files.data();
  bool& ok = *files.ok();
  FloorStepper stepper;
  const std::vector<double>& ends = text.stepEnds;
  const std::size_t steps = ends.size() - 1, lines = text.dataLines.size();
  std::size_t written = 0;
  for (std::size_t k = 0; k < steps; ++k) {
    stepper.Step(ends[k], ends[k + 1] - ends[k]);
    // The data lines spread evenly over the steps, the first after the first.
    for (const std::size_t due = (k + 1) * lines / steps; written < due || written == 0; ++written) {
      const std::string& line = text.dataLines[written];
      if (written == 0) {
        std::string first = text.dataHeader;
        first += line;
        ok = WriteAll(data, first.data(), first.size()) && ok;
      } else {
        ok = WriteAll(data, line.data(), line.size()) && ok;
      }
    }
  }
  for (; written < lines; ++written) ok = WriteAll(data, text.dataLines[written].data(), text.dataLines[written].size()) && ok;
  benchmark::DoNotOptimize(stepper.y);
  benchmark::DoNotOptimize(stepper.error);
  Console << std::string_view(text.console);
  return files.Finish();
}

template <bool kRequired>
void BM_FloorEcoRun(benchmark::State& state) {
  if (const std::string why = Unrunnable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const RunText& text = TheRunText();
  if (text.stepEnds.size() < 2) {
    state.SkipWithError("no steps were recorded from the framework's run");
    return;
  }
  InScratchDir here;
  std::string& sink = ConsoleSink();
  // Checked once, untimed: the floor's files are the framework's.
  RemoveFiles("FLOOR.RPT", "FLOOR.DAT");
  if (!FloorRun(text, kRequired) || ReadFile("FLOOR.RPT") != text.report) {
    state.SkipWithError("the floor's files are not the framework's");
    return;
  }
  {
    std::string data = text.dataHeader;
    for (const std::string& line : text.dataLines) data += line;
    if (ReadFile("FLOOR.DAT") != data) {
      state.SkipWithError("the floor's data file is not the framework's");
      return;
    }
  }
  static bool noted = false;
  if (!noted) {
    Notes().push_back("ECO run: " + std::to_string(text.stepEnds.size() - 1) + " accepted steps, " +
                      std::to_string(text.dataLines.size()) + " data lines (the reference writes " +
                      std::to_string(kRecordings) + "), a report of " + std::to_string(text.report.size()) +
                      " bytes; the floor makes " + std::to_string(text.dataLines.size() + 2) +
                      " write(2) calls (one fewer bare); with the required work both references also make 4 name "
                      "checks, an fstat and a lock at each open, 10 sigaction calls and the report's date");
    noted = true;
  }
  for (auto _ : state) {
    state.PauseTiming();
    RemoveFiles("FLOOR.RPT", "FLOOR.DAT");
    sink.clear();
    state.ResumeTiming();
    if (!FloorRun(text, kRequired)) {
      state.SkipWithError("cannot write the floor's files");
      break;
    }
  }
  RemoveFiles("FLOOR.RPT", "FLOOR.DAT");
  SetWork(state, 1);
}

}  // namespace

// What bounds targets 2 and 7, from callgrind over a hundred runs (about
// 524,000 instructions a run) and a loop of five thousand runs (58 us of
// user time a run, 116 us in the kernel, where both sides make the same
// calls).
constexpr const char* kRunBound =
    "two costs the references have no counterpart for: the 6-byte rounding of every store (11% of the run's "
    "524k instructions: 42k in the model's equations, 16k in the integrator), which every report and data file "
    "depends on; and the set-up guards (8%: the trial of the first run's set-up, 34k, which refuses bad input "
    "before any file is touched, and the check before the run, 7k). Together a fifth of the run's user time "
    "(58 us a run in a loop of 5000, against 116 us in the kernel), about 11 us; without them the ratio is "
    "about 1.23";
// The floor writes ready bytes: it also skips making the numbers.
constexpr const char* kFloorBound =
    "as target 2, the rounding and the set-up guards (about 11 us), and the numbers of the data and console "
    "lines, which the floor writes ready-made (83 lines of 7 numbers and 83 time lines, about 660 numbers at "
    "6 ns, 4 us); without them the ratio is about 1.32";

void RegisterEcoRunBenchmarks() {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
  };
  add("2_eco_run/velk_eco_batch", BM_VelkEcoRun);
  add("2_eco_run/odeint_dopri5_required_work", BM_OdeintEcoRun<true>);
  add("2_eco_run/odeint_dopri5_bare", BM_OdeintEcoRun<false>);
  add("7_eco_floor/same_bytes_and_writes_plus_rkf45_required_work", BM_FloorEcoRun<true>);
  add("7_eco_floor/same_bytes_and_writes_plus_rkf45_bare", BM_FloorEcoRun<false>);
  AddComparison({"target 2",
                 "eco --batch in the process (ECO.RPT and ECO.DAT) vs Odeint controlled dopri5 + integrate_times "
                 "writing the same report and columns, doing the run's required work",
                 "2_eco_run/velk_eco_batch", "2_eco_run/odeint_dopri5_required_work", "run", 1.25, false, "", 0,
                 kRunBound});
  AddComparison({"target 2 (bare)", "the same against the reference without the required work",
                 "2_eco_run/velk_eco_batch", "2_eco_run/odeint_dopri5_bare", "run", 1.0, true});
  AddComparison({"target 7",
                 "eco --batch in the process vs its floor: the same bytes in the write(2) calls the flush needs, "
                 "plus plain double RKF45 of the same steps, doing the run's required work",
                 "2_eco_run/velk_eco_batch", "7_eco_floor/same_bytes_and_writes_plus_rkf45_required_work", "run",
                 1.35, false, "", 0, kFloorBound});
  AddComparison({"target 7 (bare)", "the same against the floor without the required work",
                 "2_eco_run/velk_eco_batch", "7_eco_floor/same_bytes_and_writes_plus_rkf45_bare", "run", 1.0, true});
}

}  // namespace velk_bench
