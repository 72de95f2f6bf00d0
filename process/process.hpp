// Processes: a model's entities written as C++20 coroutines ("a customer
// arrives, waits for the teller, is served, leaves") instead of event
// routines. A process waits simulated time (co_await Hold(dt)), a unit of a
// resource (co_await r.Seize()) or the release of an event code
// (co_await WaitFor(code)), and is started by Start.
//
// Processes ride on the event calendar: each resume is a calendar entry of
// the framework's own code, kProcessEventCode, without attributes. So the
// ranking of simultaneous events, the release lines, the calendar dump and
// the memory figures show them as they show the model's own events. The
// model's event routine never sees that code; an entry of that code that the
// model scheduled itself still reaches it.
//
// A process's parameters are copied into its frame: take them by value, not
// by reference (a reference would name the caller's object, long gone when
// the process resumes).
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>

#include "calendar/calendar_list.hpp"

namespace velk {


// The event code of the framework's process resumes.
inline constexpr std::int16_t kProcessEventCode = 32767;

namespace process_detail {
struct Frame;
}

// What a process coroutine returns: the process, not yet started. Start
// hands it to the framework; a Process dropped without Start is destroyed
// unrun.
class Process {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Process(Process&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Process& operator=(Process&&) = delete;
  Process(const Process&) = delete;
  ~Process();

 private:
  friend void Start(Process p);
  explicit Process(Handle h) : handle_(h) {}
  Handle handle_;
};

namespace process_detail {

// What the framework keeps of a process: the promise of its coroutine.
struct Frame {
  enum class State : std::uint8_t {
    kNew,        // made, not started
    kReady,      // a resume is on the calendar (started, or a unit granted)
    kHolding,    // in a Hold, its resume on the calendar
    kSeizing,    // in a resource's queue
    kSuspended,  // preempted in a Hold: back in the queue, the Hold's rest kept
    kWaiting,    // waiting for an event code
    kRunning,    // running now
    kDone,
  };
  static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

  State state = State::kNew;
  std::uint32_t resumeEntry = kNoEntry;  // pool index of the pending resume (kReady, kHolding)
  std::int32_t unitsHeld = 0;     // of all resources
  double hold = 0;                // kHolding: when the Hold ends; kSuspended: what is left of it
  Frame* nextInEntry = nullptr;   // the next process the same resume entry goes on with
  Frame* prev = nullptr;          // the list of live processes
  Frame* next = nullptr;

  std::coroutine_handle<> Coroutine();
};

// The process running now; nullptr in an event routine.
Frame* Current();
// A resume of p on the calendar, dt after TNOW; p is then in state s.
// Resumes made one after another for one time, with no other entry
// scheduled between them, share one calendar entry, which goes on with
// them in the order they were made: a model that starts a thousand
// processes at once puts one entry on the calendar, not a thousand.
void ScheduleResume(Frame& p, double dt, Frame::State s);
// The pending resume of p will not go on with it (p was preempted in its
// Hold); an entry left without processes stays on the calendar until its
// time and is then passed.
void CancelResume(Frame& p);
// Keeps what a process threw, for ResumeProcesses to pass on.
void NoteThrown() noexcept;
// Raises the run-time error of a process p that ended holding units,
// naming the resource (process/resource.cpp).
[[noreturn]] void EndedHolding(const Frame& p);
// A run-time error about processes: what, as the error line says it.
[[noreturn]] void Fault(const char* what);

}  // namespace process_detail

struct Process::promise_type : process_detail::Frame {
  Process get_return_object() { return Process(Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() noexcept { process_detail::NoteThrown(); }
};

inline std::coroutine_handle<> process_detail::Frame::Coroutine() {
  return Process::Handle::from_promise(static_cast<Process::promise_type&>(*this));
}

// Starts p: its first step is released at the current time, after the
// events already due then, like any other event.
void Start(Process p);

// co_await Hold(dt): the process goes on dt after TNOW (dt >= 0; a negative
// or not-a-number dt is the calendar's processor error 4, as for SCHEDUL).
// Hold(0) lets the events due now go first.
struct Hold {
  explicit Hold(double delay) : dt(delay) {}
  double dt;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Process::Handle h) const {
    process_detail::ScheduleResume(h.promise(), dt, process_detail::Frame::State::kHolding);
  }
  void await_resume() const noexcept {}
};

// co_await WaitFor(code): the process goes on when the calendar or a state
// event next releases code, right after the model's event routine has taken
// that release, at the time of the release. Processes waiting for one code
// go on in the order they began to wait.
struct WaitFor {
  explicit WaitFor(std::int16_t released) : code(released) {}
  std::int16_t code;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Process::Handle h) const;
  void await_resume() const noexcept {}
};

// The executive's side. A released entry: whether it is a process resume
// (taken before REMOVE, from the entry still on the calendar), the entry's
// pool index and the first process it goes on with (nullptr when every one
// was preempted).
struct ProcessRelease {
  bool ours = false;
  std::uint32_t entry = 0;
  process_detail::Frame* first = nullptr;
};
ProcessRelease TakeResume(const CalendarEntry* e);
inline ProcessRelease TakeProcessRelease(const CalendarEntry* e) {
  if (e == nullptr || e->EventCode != kProcessEventCode) return {};
  return TakeResume(e);
}
// Goes on with the processes of a released resume, in their order.
void ResumeProcesses(const ProcessRelease& r);
// Wakes the processes waiting for code, which was just released.
inline bool gAnyWaiter = false;
void WakeWaiters(std::int16_t code);
inline void CodeReleased(std::int16_t code) {
  if (gAnyWaiter) WakeWaiters(code);
}

// The number of processes started and not yet ended.
long LiveProcesses();
// Destroys every process (at each run's initialisation by itself, and at
// the end of the runs).
void EndProcesses();

}  // namespace velk
