// A resource: a name and a number of identical units (its capacity) that
// processes and event routines take and give back, with a queue for the
// requests that must wait and statistics that keep themselves.
//
// Requests are granted first come, first served; a request may carry a
// priority, and a larger priority is served first (first come, first served
// among equals). A resource made with Preemption::Resume lets a request take
// units from holders of lower priority that are in a Hold: such a holder
// stops, waits in the queue again at the head of its priority, and once it
// has its units back it resumes the rest of its Hold ("preemptive resume").
// Holders that are not in a Hold, and units taken by event routines, are
// never preempted.
//
// The same resource serves both styles of model:
//   co_await r.Seize();                 a process waits for one unit
//   co_await r.Seize(priority);         ... with a priority
//   r.Release();                        and gives it back
//   r.Request(code, {attributes});      an event routine asks for a unit: the
//                                       calendar releases code (with the
//                                       attributes) when it is granted
//   r.Release();                        from an event routine, gives back a
//                                       unit granted that way
//
// Its statistics, registered as a model's own Tally and TimeAverage are,
// restarted with them at each run's initialisation and written with them:
//   "<name> utilisation"   time average of the units in use / the capacity
//   "<name> queue length"  time average of the requests waiting
//   "<name> wait"          tally of each grant's time in the queue (a
//                          preempted request that gets its units back is
//                          granted again and counts again)
// A resource also keeps its own state between events (the queue, the units
// in use, the capacity), and each run's initialisation puts it back as it
// was made.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "process/process.hpp"
#include "sim/run_state.hpp"
#include "sim/statistics.hpp"

namespace velk {

enum class Preemption { None, Resume };

class Resource final : public RunState {
 public:
  // capacity: the units, 0 or more; each run starts with it (a model may set
  // another at each run's start, from a parameter, with SetCapacity).
  Resource(std::string name, int capacity, Preemption preemption = Preemption::None);
  ~Resource() override;

  // co_await r.Seize(priority, units): in a process, waits until the units
  // are granted (at once when they are free and no request ranks before
  // this one).
  struct SeizeAwaiter {
    Resource* resource;
    double priority;
    int units;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Process::Handle h) const;
    void await_resume() const noexcept {}
  };
  SeizeAwaiter Seize(double priority = 0, int units = 1) { return {this, priority, units}; }

  // In an event routine: asks for units; when they are granted the calendar
  // releases code with the attributes at the time of the grant (after the
  // events due then).
  void Request(std::int16_t code, std::span<const double> attributes, double priority = 0, int units = 1);
  void Request(std::int16_t code, std::initializer_list<double> attributes = {}, double priority = 0,
               int units = 1) {
    Request(code, std::span<const double>(attributes.begin(), attributes.size()), priority, units);
  }

  // Gives back units the caller holds: the process running, or outside a
  // process the units granted to event routines. Giving back units the
  // caller does not hold is a run-time error naming the resource.
  void Release(int units = 1);

  // A new capacity from now on (0 or more, and no fewer than the units in
  // use or any request waiting asks for).
  void SetCapacity(int units);

  const std::string& Name() const { return name_; }
  int Capacity() const { return capacity_; }
  int InUse() const { return inUse_; }
  long QueueLength() const { return static_cast<long>(queue_.size()); }
  const TimeAverage& Utilisation() const { return utilisation_; }
  const TimeAverage& Queue() const { return queueLength_; }
  const Tally& Wait() const { return wait_; }

  void RestartRun() override;

 private:
  using Frame = process_detail::Frame;
  friend void process_detail::EndedHolding(const Frame& p);
  // The units p holds of this resource.
  int HeldBy(const Frame& p) const;
  static constexpr std::uint32_t kNoAttributes = 0xFFFFFFFFu;

  struct Holder {
    Frame* owner;  // nullptr: granted to an event routine
    int units;
    double priority;
    std::uint64_t order;  // when it was granted, among the holders
  };
  // A request waiting: a process's, or an event routine's (the code the
  // grant releases, and its attributes in attributeStore_).
  struct EventRequest {
    std::uint32_t attributes;
    std::int16_t code;
  };
  struct Waiting {
    double priority;
    std::int64_t seq;  // first come, first served; a preempted holder's is below all others
    double since;
    union {
      Frame* process;
      EventRequest event;
    };
    std::int32_t units;
    bool byProcess;
    bool resumeHold;  // a preempted holder: it goes on with the rest of its Hold

    static Waiting OfProcess(double priority, std::int64_t seq, double since, Frame* p, int units, bool resumeHold) {
      Waiting w{priority, seq, since, {p}, units, true, resumeHold};
      return w;
    }
    static Waiting OfEvent(double priority, std::int64_t seq, double since, std::int16_t code,
                           std::uint32_t attributes, int units) {
      Waiting w{priority, seq, since, {nullptr}, units, false, false};
      w.event = {attributes, code};
      return w;
    }
  };
  // The heap's order: whether a is served after b.
  static bool After(const Waiting& a, const Waiting& b) {
    return a.priority < b.priority || (a.priority == b.priority && a.seq > b.seq);
  }

  [[noreturn]] void Fault(const std::string& what) const;
  void CheckUnits(int units) const;
  int Free() const { return capacity_ - inUse_; }
  // Whether a new request of this priority and size is granted now, taking
  // units from lower-priority holders where the resource preempts.
  bool GrantsNow(double priority, int units);
  void Take(Frame* owner, int units, double priority, double since);
  void Grant(const Waiting& w);
  void Enqueue(const Waiting& w);
  // Takes every unit p holds of this resource; p waits again, at the head
  // of the given priority, to go on with the rest of its Hold.
  void Preempt(Frame& p, double priority);
  void Dispatch();
  void UseChanged();

  std::string name_;
  int initialCapacity_;
  int capacity_;
  Preemption preemption_;
  int inUse_ = 0;
  std::vector<Holder> holders_;
  std::vector<Waiting> queue_;  // a heap, the next to be served on top
  std::int64_t nextSeq_ = 0;
  std::int64_t frontSeq_ = -1;
  std::uint64_t nextOrder_ = 0;
  std::vector<std::vector<double>> attributeStore_;
  std::vector<std::uint32_t> attributeFree_;
  TimeAverage utilisation_;
  TimeAverage queueLength_;
  Tally wait_;
};

}  // namespace velk
