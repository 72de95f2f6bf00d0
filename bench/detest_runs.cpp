#include "detest_runs.hpp"

#include <boost/numeric/odeint.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/runtime_error.hpp"
#include "base/text_file.hpp"
#include "calendar/event_calendar.hpp"
#include "program/program_entry.hpp"
#include "program/reset.hpp"
#include "sim/sim_common.hpp"

namespace velk_bench::detest {

namespace {

namespace odeint = boost::numeric::odeint;

// The problem the framework's hooks run, and what the run left.
struct VelkRun {
  const Problem* problem = nullptr;
  double tolerance = 0;
  long evaluations = 0;
  bool ended = false;
  double end[kMaxSize] = {};
} gRun;

// A run whose error limits lie below what the 6-byte store can hold would
// creep on at MinStep: past this many evaluations it is stopped (and its
// error at t = 20 is then not known).
constexpr long kMostEvaluations = 5'000'000;

constexpr std::int16_t kEndEvent = 1;

void Init() {
  velk::SimCommon& s = velk::Sim;
  const Problem& p = *gRun.problem;
  s.NumDD = static_cast<std::int16_t>(p.n);
  s.NumSS = 0;
  double y[kMaxSize] = {};
  Initial(p, y);
  for (int i = 0; i < p.n; ++i) s.SS(i + 1) = y[i];
  s.RelError = gRun.tolerance;
  s.AbsError = gRun.tolerance;
  // Every step under the error test: MaxStep as long as the run, MinStep
  // far below any step the limits ask for.
  s.MaxStep = kEndTime;
  s.MinStep = 1.0E-9;
  s.EndTime = kEndTime;
  // The step before this event is cut to end on t = 20 exactly.
  velk::SCHEDUL(kEndEvent, kEndTime);
}

void Equations() {
  velk::SimCommon& s = velk::Sim;
  const Problem& p = *gRun.problem;
  double y[kMaxSize] = {}, d[kMaxSize] = {};
  for (int i = 0; i < p.n; ++i) y[i] = s.SS(i + 1);
  Derivative(p, double(s.TNOW), y, d);
  for (int i = 0; i < p.n; ++i) s.DD(i + 1) = d[i];
  if (++gRun.evaluations > kMostEvaluations) s.StopFlag = true;
}

void Event(std::int16_t code) {
  velk::SimCommon& s = velk::Sim;
  if (code != kEndEvent) return;
  gRun.ended = s.TNOW == kEndTime;
  for (int i = 0; i < gRun.problem->n; ++i) gRun.end[i] = s.SS(i + 1);
  s.StopFlag = true;
}

Point RunVelk(const Problem& p, double tolerance, const std::string& folder) {
  gRun = VelkRun{};
  gRun.problem = &p;
  gRun.tolerance = tolerance;
  velk::ResetAll();
  static std::string console;
  console.clear();
  velk::Console.CaptureInto(&console);
  velk::ModelDefinition model;
  model.programName = "detest";
  model.InitHook = Init;
  model.DerivHook = Equations;
  model.EventHook = Event;
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  // The program makes its files anew only where there are none.
  std::filesystem::remove(model.reportFileName);
  std::filesystem::remove(model.dataFileName);
  std::string program = model.programName, batch = "--batch";
  char* argv[] = {program.data(), batch.data(), nullptr};
  const int status = velk::RunProgram(2, argv, model);
  std::filesystem::current_path(back);
  velk::Console.CaptureInto(nullptr);

  Point point{tolerance, -1, gRun.evaluations};
  if (status != velk::kExitOk || !gRun.ended) return point;
  long double exact[kMaxSize];
  EndValue(p, exact);
  double worst = 0;
  for (int i = 0; i < p.n; ++i) worst = std::max(worst, double(std::fabs(gRun.end[i] - exact[i])));
  point.error = worst;
  return point;
}

using State = std::vector<double>;

template <class Stepper>
Point RunOdeint(Stepper stepper, const Problem& p, double tolerance) {
  State y(static_cast<std::size_t>(p.n));
  Initial(p, y.data());
  long evaluations = 0;
  auto f = [&p, &evaluations](const State& x, State& dx, double t) {
    ++evaluations;
    Derivative(p, t, x.data(), dx.data());
  };
  auto controlled = odeint::make_controlled(tolerance, tolerance, stepper);
  odeint::integrate_adaptive(controlled, f, y, 0.0, kEndTime, 1.0E-3);
  long double exact[kMaxSize];
  EndValue(p, exact);
  double worst = 0;
  for (int i = 0; i < p.n; ++i) worst = std::max(worst, double(std::fabs(y[std::size_t(i)] - exact[i])));
  return {tolerance, worst, evaluations};
}

// Errors above this are left out of the comparison: there a run has lost
// the solution (D5 at 1e-3 ends with errors near 1, in the wrong place of
// its orbit), and the runs' errors no longer fall with the tolerance.
constexpr double kLargestComparedError = 1.0E-3;

// log(evaluations) at log(error) = x, linear between the runs sorted by
// error; the runs must reach x.
double LogEvaluationsAt(const std::vector<std::pair<double, double>>& curve, double x) {
  for (std::size_t k = 1; k < curve.size(); ++k) {
    const auto& [x0, y0] = curve[k - 1];
    const auto& [x1, y1] = curve[k];
    if (x <= x1 || k + 1 == curve.size()) return x1 == x0 ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
  }
  return curve.front().second;
}

std::vector<std::pair<double, double>> LogCurve(const std::vector<Point>& runs) {
  std::vector<std::pair<double, double>> curve;
  for (const Point& r : runs)
    if (r.error > 0) curve.emplace_back(std::log(r.error), std::log(double(r.evaluations)));
  std::sort(curve.begin(), curve.end());
  return curve;
}

}  // namespace

const char* MethodName(Method m) {
  switch (m) {
    case Method::Velk: return "velk";
    case Method::Dopri5: return "dopri5";
    case Method::CashKarp54: return "cash_karp54";
  }
  return "";
}

Point Run(Method m, const Problem& p, double tolerance, const std::string& folder) {
  switch (m) {
    case Method::Velk: return RunVelk(p, tolerance, folder);
    case Method::Dopri5: return RunOdeint(odeint::runge_kutta_dopri5<State>(), p, tolerance);
    case Method::CashKarp54: return RunOdeint(odeint::runge_kutta_cash_karp54<State>(), p, tolerance);
  }
  return {};
}

std::vector<Point> Runs(Method m, const Problem& p, const std::vector<double>& tolerances, const std::string& folder) {
  std::vector<Point> runs;
  for (double tol : tolerances) runs.push_back(Run(m, p, tol, folder));
  return runs;
}

std::vector<double> Tolerances() {
  std::vector<double> t;
  for (int k = 6; k <= 18; ++k) t.push_back(std::pow(10.0, -k / 2.0));
  return t;
}

double RatioAtEqualError(const std::vector<Point>& a, const std::vector<Point>& b) {
  const auto ca = LogCurve(a), cb = LogCurve(b);
  if (ca.size() < 2 || cb.size() < 2) return 0;
  const double lo = std::max(ca.front().first, cb.front().first);
  const double hi = std::min({ca.back().first, cb.back().first, std::log(kLargestComparedError)});
  if (!(lo < hi)) return 0;
  constexpr int kLevels = 9;
  double sum = 0;
  for (int k = 0; k < kLevels; ++k) {
    const double x = lo + (hi - lo) * k / (kLevels - 1);
    sum += LogEvaluationsAt(ca, x) - LogEvaluationsAt(cb, x);
  }
  return std::exp(sum / kLevels);
}

double Slope(const std::vector<Point>& runs) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const Point& r : runs) {
    if (r.error <= 0) continue;
    const double x = std::log(r.tolerance), y = std::log(r.error);
    n += 1;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double d = n * sxx - sx * sx;
  return d > 0 ? (n * sxy - sx * sy) / d : 0;
}

}  // namespace velk_bench::detest
