#include "executive/control.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/interrupt.hpp"
#include "base/program_reset.hpp"
#include "base/progress_tick.hpp"
#include "base/runtime_error.hpp"
#include "calendar/calendar_list.hpp"
#include "calendar/event_calendar.hpp"
#include "executive/event_release.hpp"
#include "executive/loop_lines.hpp"
#include "integration/integrator.hpp"
#include "integration/state_events.hpp"
#include "process/process.hpp"
#include "reports/error_report.hpp"
#include "reports/recorded_data.hpp"
#include "sim/model_hooks.hpp"
#include "sim/processor_notice.hpp"
#include "sim/sim_common.hpp"
#include "sim/statistics.hpp"

namespace velk {

namespace {

long gReleasesAtOneTime = kDefaultReleasesAtOneTime;

// The warm-up of the run (Sim.WarmUp as the run starts; 0 for none): every
// statistic, the resources' included, forgets what it collected at that
// time, once every event due then has been released. It is not an event: it
// puts nothing on the calendar and cuts no step, so the run's events, steps
// and data lines are those of the run without it. Only event routines,
// processes and state events' routines change a statistic, so the clock
// between two of their times holds no change: the reset is made before the
// first of them that comes later than the warm-up time (the releases of a
// batch, a step's state events), or at the run's end when the clock has got
// there, with the clock put at the warm-up time for it, so that a time
// average starts there exactly. A warm-up the clock never gets to (past
// EndTime, or past the time at which the model's StopFlag ends the run)
// never happens; nor does one at or before the clock at the run's start:
// with Reinitialize off a later run carries on from the clock the run before
// left, and its statistics with it.
class WarmUp {
 public:
  void Arm() {
    at_ = Sim.WarmUp;
    pending_ = at_ > 0 && Sim.TNOW < at_;
  }
  // Before anything at time t may change a statistic.
  void Before(double t) {
    if (pending_ && at_ < t && at_ <= Sim.EndTime) Reset();
  }
  // At the run's end, after every event at the time the clock ends at.
  void AtEnd() {
    if (pending_ && at_ <= Sim.TNOW && at_ <= Sim.EndTime) Reset();
  }

 private:
  void Reset() {
    pending_ = false;
    const Real now = Sim.TNOW;
    Sim.TNOW = at_;
    ResetStatistics();
    Sim.TNOW = now;
  }

  Real at_;
  bool pending_ = false;
};

// The stages of the loop; each says which one follows it.
enum class Stage {
  NextStep,        // where the next step starts and how far it may go
  ComputeStep,     // the step itself, by the integrator or a plain advance
  Thresholds,      // a crossing jumped past its band: the step halved
  SavePoints,      // a data line on a save point, or the step cut to it
  EventTime,       // the step cut to the next discrete event, or committed
  DiscreteEvents,  // the calendar's earliest entries released
  AfterEvents,     // the data line and the new start after the events
  End,
};

// A run with equations whose controls cannot let the clock advance, or whose
// equation count would index past the arrays, does not start.
void CheckRunControls() {
  const SimCommon& s = Sim;
  if (s.NumEquations <= 0) return;
  if (s.NumEquations > kMaxEquations) RaiseProcessorError(kErrTooManyEquations);
  if (s.RecordDelta <= 0) RaiseProcessorError(kErrRecordDelta);
  if (s.MinStep <= 0) RaiseProcessorError(kErrMinStep);
  if (s.MaxStep <= 0) RaiseProcessorError(kErrMaxStep);
}

// The step's values become the start of the next step.
void CopyToPrevious() {
  SimCommon& s = Sim;
  for (int i = 1; i <= s.NumEquations; ++i) {
    s.PrevDD(i) = s.DD(i);
    s.PrevSS(i) = s.SS(i);
  }
  s.PrevXX = s.XX;
}

// Catch-up steps taken one by one before stretches are taken at once.
constexpr long kSingleSteps = 1000;

// Where the catch-up stands after the step from x, which added d, and the
// steps after it that add d too. Within one binade of the format (one sign,
// one exponent) every 6-byte real is a multiple of the spacing u of the
// binade, so the rounding of z + delta depends on delta alone as long as the
// sum stays inside the binade: every step from there adds the same d. Such a
// step is taken when z + delta lies at least 2u inside the binade's far end
// and the catch-up goes on from z (z + tol <= last); both tests hold for a
// first run of the points x + j d, and the longest such run is found by
// bisection on j.
double Stride(double x, double d, double delta, double tol, double last) {
  const double y = x + d;
  if (x == 0) return y;
  int e = 0;
  std::frexp(x, &e);  // |x| in [2^(e-1), 2^e)
  const double u = std::ldexp(1.0, e - 40);
  const double limit = x > 0 ? std::ldexp(1.0, e) - 2 * u : -(std::ldexp(1.0, e - 1) + 2 * u);
  if (!(x + delta <= limit)) return y;  // the step just taken left the binade
  auto at = [&](double j) { return x + j * d; };
  auto goesOn = [&](double j) {
    const double z = at(j);
    return z + tol <= last && z + delta <= limit;
  };
  if (!goesOn(1)) return y;
  // A guess from the distances, then a bracket [lo, hi) of j.
  const double guess = std::floor(std::min((last - tol) - x, (limit - delta) - x) / d);
  double lo = 1, hi = 2;
  if (guess > 1 && goesOn(guess)) {
    lo = guess;
    hi = guess + 1;
  } else if (guess > 2) {
    hi = guess;
  }
  while (goesOn(hi)) {
    lo = hi;
    hi *= 2;
  }
  while (hi - lo > 1) {
    const double mid = std::floor((lo + hi) / 2);
    (goesOn(mid) ? lo : hi) = mid;
  }
  // Every point up to x + lo d steps on by d.
  return at(lo + 1);
}

class Executive {
 public:
  void Run() {
    SimCommon& s = Sim;
    CheckRunControls();
    // The start of the run: the header block and the first data line.
    if (s.NumEquations > 0) {
      savePending_ = true;
      saveTol_ = 0.01_r * s.RecordDelta;
      s.NextStep = s.MaxStep;
      s.StepSize = s.NextStep;
      s.StepTaken = 0;
      s.StateEventsExecuted = 0;
      RECORDDATA(RecordMode::Header);
      // The equations are evaluated before the copies, so that the first
      // step starts from the derivative at the start.
      Call(Hooks.DerivHook);
      CopyToPrevious();
      RECORDDATA(RecordMode::Line);
    }
    warmUp_.Arm();
    NEXTEVENTS(s.NextEventTime);
    Stage st = (s.TNOW == s.NextEventTime && s.nsim > 0) ? Stage::DiscreteEvents : Stage::NextStep;
    while (st != Stage::End) {
      CheckInterrupt();
      ProgressTick();
      switch (st) {
        case Stage::NextStep: st = NextStep(); break;
        case Stage::ComputeStep: st = ComputeStep(); break;
        case Stage::Thresholds: st = Thresholds(); break;
        case Stage::SavePoints: st = SavePoints(); break;
        case Stage::EventTime: st = EventTime(); break;
        case Stage::DiscreteEvents: st = DiscreteEvents(); break;
        case Stage::AfterEvents: st = AfterEvents(); break;
        case Stage::End: break;
      }
    }
    warmUp_.AtEnd();
    localErrors_.EndOfRun();
  }

 private:
  // The step is aimed at aimTime_ while StepSize still holds aimStep_; the
  // computed step then ends exactly there, whatever the rounding of
  // LastTime + StepSize.
  void Aim(double time) {
    aimed_ = true;
    aimTime_ = time;
    aimStep_ = Sim.StepSize;
  }
  bool OnAim() const { return aimed_ && Sim.StepSize == aimStep_; }

  // The step just computed is thrown away and computed again from LastTime
  // with the shorter size.
  Stage Redo(double size) {
    SimCommon& s = Sim;
    s.StepSize = size;
    s.StepTaken = s.StepSize;
    s.TNOW = s.LastTime;
    aimed_ = false;
    return Stage::ComputeStep;
  }

  Stage NextStep() {
    SimCommon& s = Sim;
    if (looked_) {
      // The look after the releases stands: nothing has run since.
      looked_ = false;
      s.NextEventTime = lookedTime_;
    } else {
      NEXTEVENTS(s.NextEventTime);
    }
    s.LastTime = s.TNOW;
    aimed_ = false;
    const double gap = s.NextEventTime - s.LastTime;
    // An entry due now (scheduled for the current time by a state event's
    // routine, or by a process that a state event woke) is released now:
    // a step over it would release it at the step's end, past its time.
    if (gap == 0 && s.nsim > 0 && s.NumEquations > 0) return Stage::DiscreteEvents;
    if (gap > 0 && s.StepSize > gap) {
      if (gap >= s.MinStep) {
        s.StepSize = gap;
        Aim(s.NextEventTime);
      } else {
        s.StepSize = s.MinStep;
      }
    }
    return s.NumEquations <= 0 ? Stage::DiscreteEvents : Stage::ComputeStep;
  }

  Stage ComputeStep() {
    SimCommon& s = Sim;
    if (s.NumDD > 0) {
      INTEGRATE(&localErrors_);
      if (OnAim()) s.TNOW = aimTime_;
    } else {
      s.TNOW = OnAim() ? aimTime_ : s.LastTime + s.StepSize;
      s.StepTaken = s.StepSize;
      Call(Hooks.DerivHook);
    }
    return Stage::Thresholds;
  }

  Stage Thresholds() {
    SimCommon& s = Sim;
    overshoot_ = false;
    if (s.NumStateEvents > 0) CHECKTHRESHOLDS(flags_, overshoot_, &passed_);
    if (!overshoot_) return Stage::SavePoints;
    if (s.StepSize > kShortestHalving) return Redo(s.StepSize * 0.5);
    // Halved as far as it goes and still past the band: the crossing lies
    // within this step, so it is released at the step's end rather than
    // lost, with a note that its tolerance was not reached.
    for (int j = 0; j < s.NumStateEvents; ++j)
      if (passed_[j] != 0) flags_[j] = kUnlocated;
    return Stage::SavePoints;
  }

  Stage SavePoints() {
    SimCommon& s = Sim;
    // The catch-up passes the save points the step has left behind. With
    // lines at events it stops short of a point within SaveTol before the
    // step's start: the commit writes the line for it. Without them nothing
    // would, and such a point, left as the next save time, hides the ones
    // after it from the tests below, step after step (so from the start of a
    // run, whose point is the start itself). So without lines at events the
    // catch-up also passes a point at or before the step's start: its line
    // was written when the clock got there, at the start of the run or at
    // the end of the step before. A point just after the start is kept for
    // the passing step below.
    const double reach = s.RecordAtEvents ? double(saveTol_) : 0.0;
    switch (CatchUpSaveTime(s.NextSaveTime, s.RecordDelta, reach, s.LastTime)) {
      case CatchUp::Moved: savePending_ = true; break;
      case CatchUp::Unmoved: break;
      case CatchUp::Stuck:
        // The save time cannot move on: stepping on would never end.
        RecordDeltaTooSmallLine();
        return Stage::End;
    }
    // Without lines at events a step that passed the next discrete event
    // leaves its save points to the step computed again to end on the event
    // (stage F) and to the steps after it: this step is thrown away, so a
    // line written from it would show values the run never had past the
    // event, and its save point would get no other line.
    if (!s.RecordAtEvents && s.LastTime < s.NextEventTime && s.NextEventTime < s.TNOW) return Stage::EventTime;
    if (s.NextSaveTime - saveTol_ <= s.TNOW && s.TNOW <= s.NextSaveTime + saveTol_) {
      RECORDDATA(RecordMode::Line);
      s.NextSaveTime = s.NextSaveTime + s.RecordDelta;
      // The line is written: the commit must not write it again and move the
      // next save point on a second time.
      savePending_ = false;
      return Stage::EventTime;
    }
    if (s.LastTime < s.NextSaveTime && s.NextSaveTime < s.TNOW && s.NextSaveTime + saveTol_ <= s.TNOW) {
      const double g = s.NextSaveTime - s.LastTime;
      if (g < saveTol_) {
        if (savePending_) RECORDDATA(RecordMode::Line);
        s.NextSaveTime = s.NextSaveTime + s.RecordDelta;
        savePending_ = false;
        return Stage::EventTime;
      }
      // Without lines at events every save point gets a step that ends on
      // it. Where RecordDelta is lost in the rounding before the save points
      // get past this step's end, the steps would be cut to them for ever,
      // or for so many steps that it comes to the same (a RecordDelta of
      // 1.0E-30 from 0): the run ends here instead.
      if (!s.RecordAtEvents) {
        Real ahead = s.NextSaveTime;
        if (CatchUpSaveTime(ahead, s.RecordDelta, reach, s.TNOW) == CatchUp::Stuck) {
          RecordDeltaTooSmallLine();
          return Stage::End;
        }
      }
      return Redo(g);
    }
    return Stage::EventTime;
  }

  Stage EventTime() {
    SimCommon& s = Sim;
    if (s.TNOW == s.NextEventTime) {
      Commit();
      return Stage::DiscreteEvents;
    }
    if (s.TNOW > s.NextEventTime && s.LastTime < s.NextEventTime) {
      const Stage next = Redo(s.NextEventTime - s.LastTime);
      Aim(s.NextEventTime);
      return next;
    }
    // A step that began at or after the event time goes to the events, but
    // only when there are events there: past 1.0E11 the calendar's entries
    // can never be found, and the run must go on stepping to its end.
    if (s.TNOW >= s.NextEventTime && s.nsim > 0) return Stage::DiscreteEvents;
    Commit();
    if (s.TNOW > s.EndTime || s.StopFlag) return Stage::End;
    return Stage::NextStep;
  }

  void Commit() {
    SimCommon& s = Sim;
    CopyToPrevious();
    s.StepSize = s.NextStep;
    s.StepTaken = s.StepSize;
    // A state event's routine may change the state: the next step then
    // starts from what it left, with the derivative evaluated anew. Its
    // statistics count after a warm-up that the step has passed.
    warmUp_.Before(s.TNOW);
    if (RELEASESEVENTS(flags_, &unlocated_)) {
      Call(Hooks.DerivHook);
      CopyToPrevious();
    }
    if (s.RecordAtEvents && savePending_) {
      RECORDDATA(RecordMode::Line);
      s.NextSaveTime = s.NextSaveTime + s.RecordDelta;
      savePending_ = false;
      // When that moves the next save point onto the time just recorded,
      // the line stands for it; otherwise no later stage would record the
      // point after it.
      if (s.NextSaveTime - saveTol_ <= s.TNOW && s.TNOW <= s.NextSaveTime + saveTol_)
        s.NextSaveTime = s.NextSaveTime + s.RecordDelta;
    }
  }

  Stage DiscreteEvents() {
    SimCommon& s = Sim;
    const std::uint32_t count = s.CalendarPtr->Count();
    if (count == 0 && s.NumEquations == 0) {
      s.NextEventTime = s.EndTime;
      s.LastTime = s.TNOW;
      s.TNOW = s.NextEventTime;
      return Stage::End;
    }
    if (count == 0) return Stage::AfterEvents;
    if (s.NextEventTime > s.EndTime && s.NumEquations == 0) return Stage::End;
    // Without equations, entries that can never be found (all later than
    // 1.0E11) end the run where the clock stands.
    if (s.nsim == 0 && s.NumEquations == 0) return Stage::End;
    if (s.NumEquations == 0) s.TNOW = s.NextEventTime;
    warmUp_.Before(s.TNOW);
    if (s.nsim > 1) {
      SORT(s.SecondaryPriority);
      const int n = s.nsim;
      for (int k = 1; k <= n; ++k) {
        CalendarEntry* e = s.SimultaneousEvents(k);
        const ProcessRelease p = TakeProcessRelease(e);
        REMOVE(e, code_, released_, releasedWritten_);
        s.Attributes = released_;
        Release(p);
      }
    } else if (s.nsim == 1) {
      CalendarEntry* e = s.SimultaneousEvents(1);
      const ProcessRelease p = TakeProcessRelease(e);
      REMOVE(e, code_, released_, releasedWritten_);
      for (int i = 1; i <= s.NumAttributes; ++i) s.Attributes(i) = released_(i);
      Release(p);
    } else if (s.nsim == 0) {
      return Stage::NextStep;
    } else {
      RaiseProcessorError(kErrNsimNegative);
    }
    Real next;
    NEXTEVENTS(next);
    if (next == s.NextEventTime) return Stage::DiscreteEvents;
    if (!(s.TNOW < s.EndTime)) return Stage::End;
    // Without equations no model code runs before the next step, which
    // takes this look's result (the times and nsim's entries) as it is.
    looked_ = s.NumEquations <= 0;
    lookedTime_ = next;
    return Stage::AfterEvents;
  }

  // A process resume goes on with its processes (or, all of them preempted,
  // with none); any other code goes to the model's event
  // routine, and then to the processes waiting for it.
  void Release(const ProcessRelease& p) {
    SimCommon& s = Sim;
    CountRelease();
    ReleaseLine(code_);
    if (p.ours) {
      ResumeProcesses(p);
    } else {
      Call(Hooks.EventHook, code_);
      CodeReleased(code_);
    }
    ++s.EventsExecuted;
  }

  // A clock that stays put while the calendar keeps releasing (an event
  // that schedules itself at dt = 0) would never end the run: past the
  // bound of releases at one time the run stops with a run-time error.
  void CountRelease() {
    const double now = Sim.TNOW;
    if (burst_ == 0 || now != burstTime_) {
      burstTime_ = now;
      burst_ = 0;
    }
    if (++burst_ <= gReleasesAtOneTime) return;
    throw RunTimeError("event " + std::to_string(code_) + " at time " + TrimmedNumber(now) + ": more than " +
                       std::to_string(gReleasesAtOneTime) + " releases at one time; the clock does not move on");
  }

  static std::string TrimmedNumber(double t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.11g", t);
    return buf;
  }

  Stage AfterEvents() {
    SimCommon& s = Sim;
    if (s.NumEquations > 0) {
      if (s.RecordAtEvents) RECORDDATA(RecordMode::Line);
      // The next step starts from the derivative of the state the events
      // left, not from the one of before the events.
      Call(Hooks.DerivHook);
      CopyToPrevious();
    }
    if (s.StopFlag) return Stage::End;
    return s.TNOW < s.EndTime ? Stage::NextStep : Stage::End;
  }

  ReleaseFlags flags_{};
  ReleaseFlags passed_{};
  long burst_ = 0;  // releases at burstTime_ so far
  double burstTime_ = 0;
  UnlocatedNotes unlocated_;  // a fresh Executive for each run: each run notes anew
  bool overshoot_ = false;
  bool savePending_ = false;
  Real saveTol_;
  std::int16_t code_ = 0;
  AttributeArray released_{"released attributes"};
  int releasedWritten_ = kMaxAttributes;  // places of released_ that may hold a value
  bool looked_ = false;  // the calendar's look after the releases holds for the next step
  Real lookedTime_;
  bool aimed_ = false;
  double aimTime_ = 0;
  double aimStep_ = 0;
  LocalErrorLines localErrors_;
  WarmUp warmUp_;
};

}  // namespace

CatchUp CatchUpSaveTime(Real& nextSaveTime, double delta, double tol, double last) {
  CatchUp result = CatchUp::Unmoved;
  long steps = 0;
  while (nextSaveTime + tol <= last) {
    const double x = nextSaveTime;
    const double y = Round48(x + delta);
    if (y <= x) return CatchUp::Stuck;  // a NaN goes through, as the plain loop lets it
    nextSaveTime = ++steps < kSingleSteps ? y : Stride(x, y - x, delta, tol, last);
    result = CatchUp::Moved;
  }
  return result;
}

void CONTROL() { Executive().Run(); }

void SetReleasesAtOneTime(long bound) { gReleasesAtOneTime = bound > 0 ? bound : kDefaultReleasesAtOneTime; }
long ReleasesAtOneTime() { return gReleasesAtOneTime; }

namespace {
// Back as at program start: the default bound of releases at one time.
const ResetAtProgramStart kResetAtStart{ResetOrder::kExecutive, [] { SetReleasesAtOneTime(0); }};
}  // namespace

}  // namespace velk
