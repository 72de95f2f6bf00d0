#include "sim/statistics.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/runtime_error.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

// The registered statistics in the order they were made. Made on first use,
// so that statistics a model defines as globals register as they are
// initialised; it is complete before the first of them is, and so outlives
// them all.
std::vector<Statistic*>& Registry() {
  static std::vector<Statistic*> registry;
  return registry;
}

// x as the error lines show it: every digit the double holds.
std::string Number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

[[noreturn]] void Fault(const char* kind, const std::string& name, const std::string& what) {
  throw RunTimeError(std::string(kind) + " \"" + name + "\": " + what);
}

void CheckFinite(const char* kind, const std::string& name, const char* what, double x) {
  if (!std::isfinite(x)) Fault(kind, name, std::string(what) + " " + Number(x) + " is not finite");
}

}  // namespace

Statistic::Statistic(std::string name) : name_(std::move(name)) { Registry().push_back(this); }

Statistic::~Statistic() {
  auto& r = Registry();
  r.erase(std::find(r.begin(), r.end(), this));
}

// ---------------------------------------------------------------------------

Tally::Tally(std::string name) : Statistic(std::move(name)) {}

void Tally::Add(double x) {
  CheckFinite("tally", Name(), "observation", x);
  ++n_;
  if (n_ == 1) {
    shift_ = min_ = max_ = x;
  } else {
    min_ = std::min(min_, x);
    max_ = std::max(max_, x);
  }
  // Welford's update on the distances from the first observation: for
  // values close together far from 0 the distances are exact, so the spread
  // keeps its digits whatever the offset.
  const double d = x - shift_;
  const double delta = d - mean_;
  mean_ += delta / static_cast<double>(n_);
  m2_ += delta * (d - mean_);
}

void Tally::Reset() {
  n_ = 0;
  shift_ = mean_ = m2_ = min_ = max_ = 0;
}

double Tally::Mean() const { return n_ > 0 ? shift_ + mean_ : 0; }

double Tally::StdDev() const { return n_ >= 2 ? std::sqrt(m2_ / static_cast<double>(n_ - 1)) : 0; }

StatisticView Tally::View() const {
  StatisticView v;
  v.kind = StatisticView::kTally;
  v.name = Name();
  v.count = n_;
  if (n_ > 0) {
    v.mean = Mean();
    v.min = Min();
    v.max = Max();
  }
  if (n_ >= 2) v.sd = StdDev();
  return v;
}

// ---------------------------------------------------------------------------

TimeAverage::TimeAverage(std::string name, double initial)
    : Statistic(std::move(name)), initial_(initial), value_(initial) {
  CheckFinite("time average", Name(), "initial value", initial);
  Reset();
}

double TimeAverage::Now() const {
  const double now = Sim.TNOW;
  if (now < changed_)
    Fault("time average", Name(), "TNOW " + Number(now) + " is before its last change at " + Number(changed_));
  return now;
}

void TimeAverage::Set(double value) {
  CheckFinite("time average", Name(), "value", value);
  const double now = Now();
  if (now > changed_) {
    // The old value was held from changed_ to now: it enters the mean with
    // that weight (as a step towards it, which keeps the digits of values
    // far from 0) and the minimum and maximum.
    mean_ += (now - changed_) / (now - start_) * (value_ - mean_);
    minHeld_ = held_ ? std::min(minHeld_, value_) : value_;
    maxHeld_ = held_ ? std::max(maxHeld_, value_) : value_;
    held_ = true;
  }
  changed_ = now;
  value_ = value;
}

void TimeAverage::Reset() {
  start_ = changed_ = Sim.TNOW;
  mean_ = value_;
  held_ = false;
  minHeld_ = maxHeld_ = 0;
}

void TimeAverage::Restart() {
  value_ = initial_;
  Reset();
}

double TimeAverage::Mean() const {
  const double now = Now();
  if (now == start_) return value_;
  return mean_ + (now - changed_) / (now - start_) * (value_ - mean_);
}

double TimeAverage::Min() const { return held_ ? std::min(minHeld_, value_) : value_; }
double TimeAverage::Max() const { return held_ ? std::max(maxHeld_, value_) : value_; }

double TimeAverage::TimeCovered() const { return Now() - start_; }

StatisticView TimeAverage::View() const {
  StatisticView v;
  v.kind = StatisticView::kTimeAverage;
  v.name = Name();
  v.mean = Mean();
  v.min = Min();
  v.max = Max();
  v.timeCovered = TimeCovered();
  v.value = Value();
  return v;
}

// ---------------------------------------------------------------------------

void ForEachStatistic(const std::function<void(const StatisticView&)>& visit) {
  for (const Statistic* s : Registry()) visit(s->View());
}

bool AnyStatistic() { return !Registry().empty(); }

void ResetStatistics() {
  for (Statistic* s : Registry()) s->Reset();
}

void RestartStatistics() {
  for (Statistic* s : Registry()) s->Restart();
}

}  // namespace velk
