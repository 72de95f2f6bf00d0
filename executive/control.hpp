// The executive loop: one simulation run from TNOW until it passes EndTime,
// with the set-up's warm-up (Sim.WarmUp): every statistic reset at that
// time, after the events due then, without an event or a step of its own.
#pragma once

namespace velk {

void CONTROL();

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
