// Statistics a model collects during a run: a Tally of observations (waiting
// times, sizes) and a TimeAverage of a value held over simulated time (a
// queue's length, a server's state). Each statistic enters a registry as it
// is made and leaves it as it goes, so that the framework restarts them all
// at each run's initialisation and the reports read them in the order they
// were made. The model owns the objects (globals, members, locals); the
// registry only points at them.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace velk {

// What the reports read of one statistic. A value a statistic does not have,
// or has no data for, is absent: the mean, minimum and maximum of a tally
// without observations, its standard deviation below two observations; a
// tally has no time covered and no current value, a time average no count
// and no standard deviation.
struct StatisticView {
  enum Kind { kTally, kTimeAverage };
  Kind kind = kTally;
  std::string name;
  std::optional<long long> count;     // tally: the observations
  std::optional<double> mean;         // tally: of the observations; time average: time-weighted
  std::optional<double> sd;           // tally with two or more observations (n - 1)
  std::optional<double> min, max;     // tally: of the observations; time average: of the values held
  std::optional<double> timeCovered;  // time average: TNOW less the start of its averaging
  std::optional<double> value;        // time average: the value held now
  // The batch means of the run since the last reset (see BatchMeans): the
  // half-width of their 95% Student-t interval, how many complete batches
  // there are, and the lag-1 correlation of the batch means; all three
  // absent below BatchMeans::kMinBatches complete batches, the correlation
  // also where the batch means are all equal.
  std::optional<double> bmHalfWidth;
  std::optional<long long> bmBatches;
  std::optional<double> bmLag1;
};

// The 0.975 quantile of Student's t with df degrees of freedom, 1 to 63 (a
// df outside is taken as the nearer end): the factor of a 95% interval over
// at most 64 batch means.
double StudentT975(int df);

// The means of the complete batches of one statistic's run since its last
// reset, in bounded memory: at most kSlots batches of equal size. When the
// slots fill, neighbouring pairs merge into batches of twice the size, so
// that there are always between kSlots / 2 and kSlots - 1 complete batches
// once the first merge is done, whatever the run's length. A tally's
// batches are of observations, a time average's of simulated time.
class BatchMeans {
 public:
  static constexpr int kSlots = 64;
  // Fewer complete batches than this give no interval.
  static constexpr int kMinBatches = 10;

  void Clear() { count_ = 0; }
  // A complete batch of mean y. True when it filled the slots and they
  // merged in pairs: the batches are twice as long from now on.
  bool Push(double y) {
    slots_[count_++] = y;
    if (count_ < kSlots) return false;
    Merge();
    return true;
  }
  int Count() const { return count_; }
  // The half-width, the count and the lag-1 correlation into v, where there
  // are enough batches.
  void Describe(StatisticView& v) const;

 private:
  void Merge();
  double slots_[kSlots] = {};  // the first count_ are the complete batches, in order
  int count_ = 0;
};

// The part both kinds share: the name and the place in the registry. Neither
// copied nor moved, since the registry holds the object's address.
class Statistic {
 public:
  Statistic(const Statistic&) = delete;
  Statistic& operator=(const Statistic&) = delete;

  const std::string& Name() const { return name_; }
  // Forgets what was collected so far (at the end of a warm-up period); the
  // batch means start afresh.
  virtual void Reset() = 0;
  // Back to the state of a fresh run (a time average to its initial value).
  virtual void Restart() = 0;
  virtual StatisticView View() const = 0;

 protected:
  explicit Statistic(std::string name);
  virtual ~Statistic();

 private:
  std::string name_;
};

// Observations: count, mean, sample standard deviation, minimum, maximum,
// and the batch means of the observations in the order they came (batches
// of 1, 2, 4, ... observations, doubling as the slots fill). The mean and
// the spread are updated at each observation (Welford's way, on the
// distances from the first observation), so values far from 0 with a small
// spread keep their digits; the batches are of the same distances.
class Tally final : public Statistic {
 public:
  explicit Tally(std::string name);

  // One observation; a value that is not finite is a run-time error.
  void Add(double x);
  void Reset() override;
  void Restart() override { Reset(); }
  StatisticView View() const override;

  long long Count() const { return n_; }
  // 0 without observations (absent in the view).
  double Mean() const;
  // The sample standard deviation (n - 1); 0 below two observations (absent
  // in the view).
  double StdDev() const;
  // 0 without observations (absent in the view).
  double Min() const { return n_ > 0 ? min_ : 0; }
  double Max() const { return n_ > 0 ? max_ : 0; }

 private:
  long long n_ = 0;
  double shift_ = 0;          // the first observation
  double mean_ = 0, m2_ = 0;  // of the distances from it: their mean and squared deviations
  double min_ = 0, max_ = 0;
  // The batches, of the distances from shift_: batchSize_ observations
  // each (a power of 2), the batch under way holding inBatch_ of them, of
  // sum batchSum_.
  BatchMeans batches_;
  long long batchSize_ = 1, inBatch_ = 0;
  double batchSum_ = 0;
};

// A value held over simulated time: its time-weighted mean from the start of
// the averaging to the current TNOW, the least and greatest value held, and
// the batch means over batches of equal simulated time (each the
// time-weighted mean over its batch; the first batch lasts until the value
// first changes, and the length doubles as the slots fill).
// The averaging starts when the object is made, at each run's
// initialisation and at Reset. Simulated time must not go back behind the
// last change: Set, Mean and TimeCovered raise a run-time error when it has.
class TimeAverage final : public Statistic {
 public:
  // initial must be finite (else a run-time error); it is the value at the
  // start of every run.
  explicit TimeAverage(std::string name, double initial = 0);

  // The value from the current TNOW on; the time since the last change
  // counts with the old value. A value that is not finite is a run-time
  // error.
  void Set(double value);
  // Starts the averaging again at the current TNOW with the value held now.
  void Reset() override;
  // The initial value again, averaged from the current TNOW.
  void Restart() override;
  StatisticView View() const override;

  // The time-weighted mean up to TNOW; the value held now while no time has
  // passed since the start.
  double Mean() const;
  // Of the values held for a time since the start, and the one held now.
  double Min() const;
  double Max() const;
  double TimeCovered() const;
  double Value() const { return value_; }

 private:
  // TNOW, checked against the time of the last change.
  double Now() const;

  // The batches of simulated time from start_ on: batches of equal length,
  // of the time-weighted mean of the value less ref (the value held at
  // start_, so that values far from 0 keep their digits). The first batch
  // ends where a value first changes after start_; each merge of the
  // slots doubles the length.
  struct TimeBatches {
    BatchMeans means;
    double ref = 0;
    double length = 0;  // 0 until the first change after start_
    double end = 0;     // of the batch under way
    double area = 0;    // the integral of value - ref over it up to the last change
    void Start(double at, double value);
    // The value v held from from to to (from < to), across as many batch
    // ends as it reaches.
    void Hold(double start, double from, double to, double v);
  };

  double initial_;
  double value_;
  double start_ = 0;    // where the averaging began
  double changed_ = 0;  // when value_ was set
  double mean_ = 0;     // the time-weighted mean from start_ to changed_
  bool held_ = false;   // some value was held for a time since start_ ...
  double minHeld_ = 0, maxHeld_ = 0;  // ... the least and greatest of them
  TimeBatches batches_;
};

// Calls visit with the view of each registered statistic, in the order they
// were made.
void ForEachStatistic(const std::function<void(const StatisticView&)>& visit);
// Whether any statistic is registered.
bool AnyStatistic();
// Every registered statistic forgets what it collected so far (a warm-up
// period's end), a resource's with the model's own.
void ResetStatistics();
// Restarts every registered statistic as at a run's start, at the current
// TNOW: the run initialisation calls it once the clock is at the start time,
// before the model's InitHook.
void RestartStatistics();

}  // namespace velk
