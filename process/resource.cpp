/*
 * Grants units of a resource to processes and event routines, queues the requests that must wait,
 * and takes units back from lower-priority holders where the resource preempts. A new request goes
 * through CheckUnits and GrantsNow, then either Take at once or Enqueue. Release and SetCapacity
 * end in Dispatch, which passes freed units to the queue through Grant. The units of holders_ add
 * up to inUse_, and each change of either is followed by UseChanged, so the utilisation is right
 * over time.
 */
#include "process/resource.hpp"

#include <algorithm>
#include <utility>

#include "base/runtime_error.hpp"
#include "calendar/event_calendar.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

// The resources there are, in the order they were made.
std::vector<const Resource*>& Resources() {
  // Made on first use, inside the first Resource constructor, so resources that are static objects
  // can register in any order of initialisation and the list outlives them.
  static std::vector<const Resource*> resources;
  return resources;
}

}  // namespace

// The statistics take their names from name_, since the parameter has been moved from; this relies
// on name_ being declared before them.
Resource::Resource(std::string name, int capacity, Preemption preemption)
    : name_(std::move(name)),
      initialCapacity_(capacity),
      capacity_(capacity),
      preemption_(preemption),
      utilisation_(name_ + " utilisation"),
      queueLength_(name_ + " queue length"),
      wait_(name_ + " wait") {
  Resources().push_back(this);
}

Resource::~Resource() {
  auto& r = Resources();
  r.erase(std::find(r.begin(), r.end(), this));
}

int Resource::HeldBy(const Frame& p) const {
  int units = 0;
  for (const Holder& h : holders_)
    if (h.owner == &p) units += h.units;
  return units;
}

// Resource::Fault does not return, so the error names the first resource made that p still holds.
void process_detail::EndedHolding(const Frame& p) {
  for (const Resource* r : Resources())
    if (const int units = r->HeldBy(p); units > 0)
      r->Fault("a process ended holding " + std::to_string(units) + (units == 1 ? " unit" : " units"));
  Fault("a process ended holding units of a resource that is gone");
}

void Resource::Fault(const std::string& what) const { throw RunTimeError("resource \"" + name_ + "\": " + what); }

// Runs before a request changes anything. A request larger than the capacity could not be granted,
// and at the head of the queue it would block those behind it.
void Resource::CheckUnits(int units) const {
  if (units < 1) Fault("a request for " + std::to_string(units) + " units");
  if (units > capacity_)
    Fault("a request for " + std::to_string(units) + (units == 1 ? " unit" : " units") + ", more than its capacity of " +
          std::to_string(capacity_));
}

void Resource::UseChanged() { utilisation_.Set(capacity_ > 0 ? double(inUse_) / capacity_ : 0.0); }

// Not a pure test: when it returns true after preempting, the victims have already lost their
// units, so the caller must Take at once. An equal priority at the head of the queue also makes
// the new request wait.
bool Resource::GrantsNow(double priority, int units) {
  // A request waiting that ranks before this one is served first.
  if (!queue_.empty() && !(queue_.front().priority < priority)) return false;
  if (Free() >= units) return true;
  if (preemption_ != Preemption::Resume) return false;
  // The processes it may take units from: those in a Hold all of whose
  // grants of this resource rank below the request, with all the units they
  // hold of it; the lowest priority first and among equals the latest
  // granted.
  struct Victim {
    Frame* process;
    int units;
    double priority;       // the highest of its grants
    std::uint64_t latest;  // its latest grant
  };
  std::vector<Victim> victims;
  for (const Holder& h : holders_) {
    if (h.owner == nullptr || h.owner->state != Frame::State::kHolding) continue;
    auto v = std::find_if(victims.begin(), victims.end(), [&](const Victim& x) { return x.process == h.owner; });
    if (v == victims.end()) {
      victims.push_back({h.owner, h.units, h.priority, h.order});
    } else {
      // Grants are merged by process, because a victim loses them all together. With 1 unit at
      // priority 1 and 2 units at priority 3 it counts as 3 units at priority 3, which a request
      // of priority 3 cannot take and one of priority 4 can.
      v->units += h.units;
      v->priority = std::max(v->priority, h.priority);
      v->latest = std::max(v->latest, h.order);
    }
  }
  std::erase_if(victims, [&](const Victim& v) { return !(v.priority < priority); });
  int gain = 0;
  for (const Victim& v : victims) gain += v.units;
  // Checked before anyone is preempted, so a request that must wait anyway disturbs no holder; it
  // also keeps the loop below within victims.
  if (Free() + gain < units) return false;
  std::sort(victims.begin(), victims.end(), [](const Victim& x, const Victim& y) {
    return x.priority < y.priority || (x.priority == y.priority && x.latest > y.latest);
  });
  // As many of them as the request needs, in that order.
  for (std::size_t i = 0; Free() < units; ++i) Preempt(*victims[i].process, victims[i].priority);
  return true;
}

void Resource::Preempt(Frame& p, double priority) {
  int units = 0;
  std::erase_if(holders_, [&](const Holder& h) {
    if (h.owner != &p) return false;
    units += h.units;
    return true;
  });
  inUse_ -= units;
  p.unitsHeld -= units;
  process_detail::CancelResume(p);
  // A Hold ending at 12 and preempted at 9 keeps 3. The floor of 0 matters because Grant passes
  // the rest to ScheduleResume, where a negative delay is an error.
  p.hold = std::max(0.0, p.hold - double(Sim.TNOW));  // from when it ends to what is left
  p.state = Frame::State::kSuspended;
  // All its units go back as one request, regranted whole. frontSeq_ counts down from -1, so of
  // two equal victims the one granted later, preempted first, gets -1 and the other -2, which is
  // served first.
  Enqueue(Waiting::OfProcess(priority, frontSeq_--, double(Sim.TNOW), &p, units, true));
  UseChanged();
}

// A request granted at once passes the current time as since and adds a wait of 0, so the tally
// covers immediate grants too.
void Resource::Take(Frame* owner, int units, double priority, double since) {
  holders_.push_back({owner, units, priority, nextOrder_++});
  if (owner != nullptr) owner->unitsHeld += units;
  inUse_ += units;
  UseChanged();
  wait_.Add(double(Sim.TNOW) - since);
}

void Resource::Grant(const Waiting& w) {
  Take(w.byProcess ? w.process : nullptr, w.units, w.priority, w.since);
  if (w.byProcess) {
    // The rest of the Hold starts counting from the regrant; an ordinary Seize just goes on at the
    // current time.
    if (w.resumeHold)
      process_detail::ScheduleResume(*w.process, w.process->hold, Frame::State::kHolding);
    else
      process_detail::ScheduleResume(*w.process, 0, Frame::State::kReady);
    return;
  }
  if (w.event.attributes == kNoAttributes) {
    SCHEDUL(w.event.code, 0);
    return;
  }
  // The stored attributes keep their room for the next request to use.
  attributeFree_.push_back(w.event.attributes);
  SCHEDUL(w.event.code, 0, attributeStore_[w.event.attributes]);
}

void Resource::Enqueue(const Waiting& w) {
  queue_.push_back(w);
  std::push_heap(queue_.begin(), queue_.end(), After);
  queueLength_.Set(double(queue_.size()));
}

// Stops at the first request that does not fit: with 2 units free and a head asking for 3, a
// request for 1 behind it waits too. Nothing is preempted here.
void Resource::Dispatch() {
  while (!queue_.empty() && queue_.front().units <= Free()) {
    std::pop_heap(queue_.begin(), queue_.end(), After);
    // Copied out, because pop_back destroys the element before Grant uses it.
    const Waiting w = queue_.back();
    queue_.pop_back();
    queueLength_.Set(double(queue_.size()));
    Grant(w);
  }
}

bool Resource::SeizeAwaiter::await_suspend(Process::Handle h) const {
  Resource& r = *resource;
  // A fault thrown here reaches the process at its co_await.
  r.CheckUnits(units);
  Frame& p = h.promise();
  const double now = Sim.TNOW;
  if (r.GrantsNow(priority, units)) {
    r.Take(&p, units, priority, now);
    r.Dispatch();  // units a preemption freed beyond this request's
    // Returning false resumes the coroutine without a calendar entry, so no other event comes
    // between.
    return false;  // goes on at once
  }
  r.Enqueue(Waiting::OfProcess(priority, r.nextSeq_++, now, &p, units, false));
  p.state = Frame::State::kSeizing;
  return true;
}

void Resource::Request(std::int16_t code, std::span<const double> attributes, double priority, int units) {
  CheckUnits(units);
  const double now = Sim.TNOW;
  if (GrantsNow(priority, units)) {
    Take(nullptr, units, priority, now);
    SCHEDUL(code, 0, attributes);
    Dispatch();  // units a preemption freed beyond this request's
    return;
  }
  // The span refers to the caller's storage, so a waiting request keeps its own copy, found by
  // index.
  std::uint32_t stored = kNoAttributes;
  if (!attributes.empty()) {
    if (attributeFree_.empty()) {
      stored = static_cast<std::uint32_t>(attributeStore_.size());
      attributeStore_.emplace_back();
    } else {
      stored = attributeFree_.back();
      attributeFree_.pop_back();
    }
    attributeStore_[stored].assign(attributes.begin(), attributes.end());
  }
  Enqueue(Waiting::OfEvent(priority, nextSeq_++, now, code, stored, units));
}

void Resource::Release(int units) {
  Frame* const caller = process_detail::Current();
  int held = 0;
  // Outside a process the caller is nullptr, which matches the units of all event routines
  // together: one may give back what another was granted.
  for (const Holder& h : holders_)
    if (h.owner == caller) held += h.units;
  if (units < 1 || units > held) {
    const std::string who = caller != nullptr ? "a process" : "an event routine";
    Fault("Release of " + std::to_string(units) + (units == 1 ? " unit" : " units") + " by " + who + " that holds " +
          std::to_string(held));
  }
  // The caller's latest grants go first.
  for (std::size_t i = holders_.size(); units > 0 && i-- > 0;) {
    Holder& h = holders_[i];
    if (h.owner != caller) continue;
    const int back = std::min(units, h.units);
    h.units -= back;
    units -= back;
    inUse_ -= back;
    if (caller != nullptr) caller->unitsHeld -= back;
    if (h.units == 0) holders_.erase(holders_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  UseChanged();
  Dispatch();
}

void Resource::SetCapacity(int units) {
  if (units < 0) Fault("a capacity of " + std::to_string(units));
  // Keeps Free() from going negative. All the checks come before the assignment, so a refused
  // capacity changes nothing.
  if (units < inUse_)
    Fault("a capacity of " + std::to_string(units) + " below the " + std::to_string(inUse_) + " units in use");
  for (const Waiting& w : queue_)
    if (w.units > units)
      Fault("a capacity of " + std::to_string(units) + " below the " + std::to_string(w.units) +
            " units a waiting request asks for");
  capacity_ = units;
  UseChanged();
  // A larger capacity may let waiting requests in at once.
  Dispatch();
}

void Resource::RestartRun() {
  capacity_ = initialCapacity_;
  inUse_ = 0;
  holders_.clear();
  queue_.clear();
  // Ordinary requests count up from 0 and preempted ones down from -1, so the two ranges do not
  // meet.
  nextSeq_ = 0;
  frontSeq_ = -1;
  nextOrder_ = 0;
  attributeStore_.clear();
  // Cleared together with the store, whose slots it indexes.
  attributeFree_.clear();
}

}  // namespace velk
