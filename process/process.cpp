#include "process/process.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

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

// The process each pending resume entry goes on with, by the entry's pool
// index; nullptr where the entry is none of ours, kStale where its process
// was preempted and waits for the unit again.
std::vector<Frame*> gByEntry;
Frame gStaleMark;
Frame* const kStale = &gStaleMark;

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

// Every process goes at each run's initialisation: a process still waiting
// when a run ended does not live on into the next one.
struct Processes final : RunState {
  void RestartRun() override { EndProcesses(); }
};
Processes gProcesses;

}  // namespace

Frame* Current() { return gCurrent; }

void ScheduleResume(Frame& p, double dt, Frame::State s) {
  const std::uint32_t i = ScheduleEntry(kProcessEventCode, dt);
  if (i >= gByEntry.size()) gByEntry.resize(std::size_t(i) + 1 + i / 2, nullptr);
  gByEntry[i] = &p;
  p.resumeEntry = i;
  p.state = s;
  if (s == Frame::State::kHolding) p.holdUntil = Round48(double(Sim.TNOW) + dt);
}

void CancelResume(Frame& p) {
  if (p.resumeEntry < gByEntry.size() && gByEntry[p.resumeEntry] == &p) gByEntry[p.resumeEntry] = kStale;
}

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
  Frame* f = gByEntry[i];
  gByEntry[i] = nullptr;
  return {true, f == process_detail::kStale ? nullptr : f};
}

void ResumeProcess(Frame* p) {
  if (p == nullptr) return;
  Frame* const outer = process_detail::gCurrent;
  process_detail::gCurrent = p;
  p->state = Frame::State::kRunning;
  const std::coroutine_handle<> c = p->Coroutine();
  c.resume();
  process_detail::gCurrent = outer;
  if (!c.done()) return;
  // The process has ended, by its last statement or by what it threw; what
  // it threw goes on to the error report as an event routine's would.
  const std::exception_ptr error = std::exchange(p->error, nullptr);
  process_detail::Destroy(*p);
  if (error) std::rethrow_exception(error);
}

void WakeWaiters(std::int16_t code) {
  auto& waiters = process_detail::gWaiters;
  const auto at = waiters.find(code);
  if (at == waiters.end()) return;
  // A process that waits for the same code again waits for its next release.
  const std::vector<Frame*> woken = std::move(at->second);
  waiters.erase(at);
  gAnyWaiter = !waiters.empty();
  for (Frame* f : woken) ResumeProcess(f);
}

long LiveProcesses() { return process_detail::gLive; }

void EndProcesses() {
  using namespace process_detail;
  while (gFirst != nullptr) Destroy(*gFirst);
  gByEntry.clear();
  gWaiters.clear();
  gAnyWaiter = false;
  gCurrent = nullptr;
}

}  // namespace velk
