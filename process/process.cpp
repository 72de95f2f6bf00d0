#include "process/process.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/program_reset.hpp"
#include "base/real48.hpp"
#include "base/runtime_error.hpp"
#include "calendar/event_calendar.hpp"
#include "sim/run_state.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace process_detail {

namespace {

Frame* gCurrent = nullptr;
Frame* gFirst = nullptr;  // the live processes: started and not ended
long gLive = 0;
std::exception_ptr gThrown;  // what the process just resumed threw

// The first process each pending resume entry goes on with (the others
// follow by nextInEntry), by the entry's pool index; nullptr where the entry
// is none of ours, kNoProcess where every process it had was preempted.
std::vector<Frame*> gByEntry;
Frame gNoProcessMark;
Frame* const kNoProcess = &gNoProcessMark;

// The last resume entry made, while later resumes may still join it: none
// has been scheduled since (the count of scheduled events tells) and the
// clock still stands where it was made.
struct OpenEntry {
  bool open = false;
  std::uint32_t entry = 0;
  Frame* last = nullptr;
  std::int32_t scheduled = 0;  // Sim.EventsScheduled just after it
  double now = 0, at = 0;      // when it was made, and its time
};
OpenEntry gOpen;

// The processes waiting for each code, in the order they began to wait.
std::map<std::int16_t, std::vector<Frame*>> gWaiters;

void Link(Frame& f) {
  f.prev = nullptr;
  f.next = gFirst;
  if (gFirst != nullptr) gFirst->prev = &f;
  gFirst = &f;
  ++gLive;
}

void Unlink(Frame& f) {
  if (f.prev != nullptr) f.prev->next = f.next;
  if (f.next != nullptr) f.next->prev = f.prev;
  if (gFirst == &f) gFirst = f.next;
  f.prev = f.next = nullptr;
  --gLive;
}

// Destroys a process that has ended: its coroutine frame goes, and with it
// whatever its locals hold.
void Destroy(Frame& f) {
  Unlink(f);
  f.Coroutine().destroy();
}

// Goes on with p, which waits for nothing any more.
void ResumeOne(Frame* p) {
  Frame* const outer = gCurrent;
  gCurrent = p;
  p->state = Frame::State::kRunning;
  p->resumeEntry = Frame::kNoEntry;
  const std::coroutine_handle<> c = p->Coroutine();
  c.resume();
  gCurrent = outer;
  if (!c.done()) return;
  // The process has ended, by its last statement or by what it threw; what
  // it threw goes on to the error report as an event routine's would. One
  // that ended holding units is the model's fault; it stays among the live
  // processes (the resource still names it as a holder) until the next
  // run's initialisation.
  const std::exception_ptr error = std::exchange(gThrown, nullptr);
  if (error) {
    Destroy(*p);
    std::rethrow_exception(error);
  }
  if (p->unitsHeld > 0) EndedHolding(*p);
  Destroy(*p);
}

// Every process goes at each run's initialisation: a process still waiting
// when a run ended does not live on into the next one.
struct Processes final : RunState {
  void RestartRun() override { EndProcesses(); }
};
Processes gProcesses;

}  // namespace

Frame* Current() { return gCurrent; }

void ScheduleResume(Frame& p, double dt, Frame::State s) {
  const SimCommon& sim = Sim;
  const double now = sim.TNOW;
  const double at = Round48(now + dt);
  p.nextInEntry = nullptr;
  if (gOpen.open && dt >= 0 && sim.EventsScheduled == gOpen.scheduled && now == gOpen.now && at == gOpen.at) {
    gOpen.last->nextInEntry = &p;
    gOpen.last = &p;
    p.resumeEntry = gOpen.entry;
  } else {
    const std::uint32_t i = ScheduleEntry(kProcessEventCode, dt);
    if (i >= gByEntry.size()) gByEntry.resize(std::size_t(i) + 1 + i / 2, nullptr);
    gByEntry[i] = &p;
    p.resumeEntry = i;
    gOpen = {true, i, &p, sim.EventsScheduled, now, at};
  }
  p.state = s;
  if (s == Frame::State::kHolding) p.hold = at;
}

void CancelResume(Frame& p) {
  const std::uint32_t i = p.resumeEntry;
  p.resumeEntry = Frame::kNoEntry;
  // An entry being released now has left the table already: its walk passes
  // p by, since p no longer waits for it.
  if (i >= gByEntry.size() || gByEntry[i] == nullptr || gByEntry[i] == kNoProcess) return;
  Frame* before = nullptr;
  for (Frame* f = gByEntry[i]; f != nullptr && f != &p; f = f->nextInEntry) before = f;
  if (before == nullptr) {
    if (gByEntry[i] != &p) return;
    gByEntry[i] = p.nextInEntry != nullptr ? p.nextInEntry : kNoProcess;
  } else {
    before->nextInEntry = p.nextInEntry;
  }
  if (gOpen.open && gOpen.entry == i && gOpen.last == &p) {
    if (before != nullptr)
      gOpen.last = before;
    else
      gOpen.open = false;
  }
  p.nextInEntry = nullptr;
}

void NoteThrown() noexcept { gThrown = std::current_exception(); }

void Fault(const char* what) { throw RunTimeError(std::string("process: ") + what); }

}  // namespace process_detail

using process_detail::Frame;

Process::~Process() {
  if (handle_) handle_.destroy();
}

void Start(Process p) {
  if (!p.handle_) process_detail::Fault("Start of a process that has been started already");
  Frame& f = p.handle_.promise();
  p.handle_ = nullptr;
  process_detail::Link(f);
  process_detail::ScheduleResume(f, 0, Frame::State::kReady);
}

void WaitFor::await_suspend(Process::Handle h) const {
  if (code == kProcessEventCode) process_detail::Fault("WaitFor the framework's own event code 32767");
  process_detail::gWaiters[code].push_back(&h.promise());
  gAnyWaiter = true;
  h.promise().state = Frame::State::kWaiting;
}

ProcessRelease TakeResume(const CalendarEntry* e) {
  using process_detail::gByEntry;
  const std::uint32_t i = Sim.CalendarPtr->IndexOnList(e);
  if (i >= gByEntry.size() || gByEntry[i] == nullptr) return {};
  Frame* first = gByEntry[i];
  gByEntry[i] = nullptr;
  if (process_detail::gOpen.entry == i) process_detail::gOpen.open = false;
  return {true, i, first == process_detail::kNoProcess ? nullptr : first};
}

void ResumeProcesses(const ProcessRelease& r) {
  Frame* const first = r.first;
  if (first == nullptr) return;
  if (first->nextInEntry == nullptr) {
    process_detail::ResumeOne(first);
    return;
  }
  // The processes as the entry holds them now: what they do as they go on
  // (a preemption, a new resume) may relink the ones after them. One that
  // no longer waits for this entry (preempted meanwhile) is passed by.
  constexpr std::uint32_t kReleasing = Frame::kNoEntry - 1;
  std::vector<Frame*> due;
  for (Frame* f = first; f != nullptr; f = f->nextInEntry) due.push_back(f);
  for (Frame* f : due) {
    f->nextInEntry = nullptr;
    f->resumeEntry = kReleasing;
  }
  for (Frame* f : due)
    if (f->resumeEntry == kReleasing) process_detail::ResumeOne(f);
}

void WakeWaiters(std::int16_t code) {
  auto& waiters = process_detail::gWaiters;
  const auto at = waiters.find(code);
  if (at == waiters.end()) return;
  // A process that waits for the same code again waits for its next release.
  const std::vector<Frame*> woken = std::move(at->second);
  waiters.erase(at);
  gAnyWaiter = !waiters.empty();
  for (Frame* f : woken) process_detail::ResumeOne(f);
}

long LiveProcesses() { return process_detail::gLive; }

void EndProcesses() {
  using namespace process_detail;
  while (gFirst != nullptr) Destroy(*gFirst);
  gByEntry.clear();
  gOpen = {};
  gThrown = nullptr;
  gWaiters.clear();
  gAnyWaiter = false;
  gCurrent = nullptr;
}

namespace {
// Back as at program start: no process, none waiting.
const ResetAtProgramStart kResetAtStart{ResetOrder::kProcess, [] { EndProcesses(); }};
}  // namespace

}  // namespace velk
