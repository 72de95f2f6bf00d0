// The executive loop: one simulation run from TNOW until it passes EndTime,
// with the set-up's warm-up (Sim.WarmUp): every statistic reset at that
// time, after the events due then, without an event or a step of its own.
#pragma once

namespace velk {

void CONTROL();

// The releases the calendar may make at one simulated time within a run
// before the run stops with a run-time error naming the event code and the
// time: a clock that cannot move on (an event that schedules itself again at
// dt = 0) would otherwise loop for ever. A process resume counts as one
// release however many processes it goes on with. Far above any model's
// bursts by default; RunProgram sets it from the ModelDefinition.
inline constexpr long kDefaultReleasesAtOneTime = 10'000'000;
void SetReleasesAtOneTime(long bound);
long ReleasesAtOneTime();

class Real;

// The catch-up of the save points when a step starts past them: while
// nextSaveTime + tol <= last, nextSaveTime := nextSaveTime + delta, each sum
// rounded to a 6-byte real; a tol of 0 takes it past a point on last itself.
// Long catch-ups take little time and give the result of the single steps.
// Stuck when a step cannot move nextSaveTime (delta is lost in the
// rounding), which would go on for ever.
enum class CatchUp { Unmoved, Moved, Stuck };
CatchUp CatchUpSaveTime(Real& nextSaveTime, double delta, double tol, double last);

}  // namespace velk
