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

double StudentT975(int df) {
  // Boost.Math's quantile (students_t, 0.975) to 15 significant digits.
  static constexpr double kQuantile[63] = {
      12.7062047361747, 4.30265272974946, 3.18244630528371, 2.77644510519779,
      2.57058183563631, 2.44691185114498, 2.36462425159278, 2.30600413520417,
      2.2621571627982, 2.22813885198627, 2.20098516009164, 2.17881282966723,
      2.16036865646279, 2.1447866879178, 2.13144954555978, 2.11990529922125,
      2.10981557783332, 2.10092204024104, 2.09302405440831, 2.08596344726586,
      2.07961384472768, 2.07387306790403, 2.06865761041905, 2.06389856162803,
      2.0595385527533, 2.05552943864287, 2.05183051648029, 2.04840714179524,
      2.0452296421327, 2.04227245630124, 2.03951344639641, 2.0369333434601,
      2.03451529744934, 2.03224450931772, 2.03010792825034, 2.02809400098045,
      2.02619246302911, 2.02439416391197, 2.02269092003676, 2.02107539030627,
      2.01954097044138, 2.01808170281844, 2.01669219922782, 2.01536757444376,
      2.01410338888085, 2.01289559891943, 2.01174051372977, 2.01063475762423,
      2.00957523712924, 2.00855911210076, 2.00758377031584, 2.00664680506169,
      2.00574599531787, 2.00487928818806, 2.00404478328915, 2.00324071884787,
      2.00246545929101, 2.00171748414524, 2.00099537808827, 2.00029782201426,
      1.99962358499494, 1.99897151703338, 1.99834054252074};
  return kQuantile[std::clamp(df, 1, 63) - 1];
}

// ---------------------------------------------------------------------------

void BatchMeans::Merge() {
  for (int i = 0; i < kSlots / 2; ++i) slots_[i] = 0.5 * (slots_[2 * i] + slots_[2 * i + 1]);
  count_ = kSlots / 2;
}

void BatchMeans::Describe(StatisticView& v) const {
  const int k = count_;
  if (k < kMinBatches) return;
  double sum = 0;
  for (int i = 0; i < k; ++i) sum += slots_[i];
  const double mean = sum / k;
  double squares = 0, lagged = 0;
  for (int i = 0; i < k; ++i) {
    const double d = slots_[i] - mean;
    squares += d * d;
    if (i > 0) lagged += d * (slots_[i - 1] - mean);
  }
  v.bmBatches = k;
  v.bmHalfWidth = StudentT975(k - 1) * std::sqrt(squares / (k - 1) / k);
  if (squares > 0) v.bmLag1 = lagged / squares;
}

// ---------------------------------------------------------------------------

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
  // The batch under way; once complete its mean goes to the slots, and a
  // merge of the slots doubles the size of the batches to come.
  batchSum_ += d;
  if (++inBatch_ == batchSize_) {
    if (batches_.Push(batchSum_ / static_cast<double>(batchSize_))) batchSize_ *= 2;
    batchSum_ = 0;
    inBatch_ = 0;
  }
}

void Tally::Reset() {
  n_ = 0;
  shift_ = mean_ = m2_ = min_ = max_ = 0;
  batches_.Clear();
  batchSize_ = 1;
  inBatch_ = 0;
  batchSum_ = 0;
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
  batches_.Describe(v);
  return v;
}

// ---------------------------------------------------------------------------

void TimeAverage::TimeBatches::Start(double at, double value) {
  means.Clear();
  ref = value;
  length = 0;
  end = at;  // the first positive time held reaches it and sets the length
  area = 0;
}

void TimeAverage::TimeBatches::Hold(double start, double from, double to, double v) {
  const double dv = v - ref;
  if (length == 0) {
    // The first batch: from start_ to the first change (from is start_).
    length = to - start;
    end = to;
  }
  while (to >= end) {
    area += dv * (end - from);
    from = end;
    if (means.Push(area / length)) length *= 2;
    area = 0;
    // The batches complete so far cover start .. start + Count() * length
    // (a merge keeps that product); the next one ends a length later.
    end = start + (means.Count() + 1) * length;
  }
  area += dv * (to - from);
}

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
    // Within the batch under way the old value adds to its area; past its
    // end, the batches it completes go to the slots.
    if (now < batches_.end)
      batches_.area += (value_ - batches_.ref) * (now - changed_);
    else
      batches_.Hold(start_, changed_, now, value_);
  }
  changed_ = now;
  value_ = value;
}

void TimeAverage::Reset() {
  start_ = changed_ = Sim.TNOW;
  mean_ = value_;
  held_ = false;
  minHeld_ = maxHeld_ = 0;
  batches_.Start(start_, value_);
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
  // The batches as they stand at TNOW: the value held now fills them up to
  // it, in a copy, so that reading changes nothing.
  const double now = Now();
  if (now > changed_) {
    TimeBatches upToNow = batches_;
    upToNow.Hold(start_, changed_, now, value_);
    upToNow.means.Describe(v);
  } else {
    batches_.means.Describe(v);
  }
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
