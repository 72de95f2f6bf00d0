// The set-up checked as the run will take it: what a run would stop on half
// way (an index 0 in a row in use, a run number out of range) or never get
// past (a step or recording interval that rounding swallows) is refused
// before the run starts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/sim_common.hpp"

namespace velk {

// One line naming the first field that the run of s cannot take, as the
// model's code writes it, with its value and what is allowed, such as
// "RecordedVars(3).VarIndex is 0: 1 to 100"; empty when the run can go.
//
// Beyond the ranges a loaded image must keep (CheckImageRanges; a coded
// field out of its range is named with its codes, as in
// "SecondaryPriority is 7: 0 (FIFO), 1 (LIFO), 2 (LEF) or 3 (HEF)"), it
// refuses: a RunNumber outside 1..32767; a WarmUp below 0 or not a number
// (as a model's InitHook may give it); a recorded column in use with a
// variable index outside 1..100, or an SS or DD index above NumEquations when
// there are equations, when the echo report or the run reads it; and when
// the run has equations (RunSimulation on, NumEquations above 0):
// NumEquations above 100, a state event in use with a variable or threshold
// index outside 1..100, or an SS or DD one above NumEquations, a negative
// tolerance where the crossing test reads it, a RecordDelta, MinStep or
// MaxStep of 0 or below, a MaxStep that cannot move the clock somewhere
// between TNOW and EndTime, and a RecordDelta that cannot move the next save
// time somewhere on its way. An EndTime of 1.0E20 or more stands for no end
// (the model's StopFlag ends the run): time is then checked only where it
// starts. A watched kind 3 (C=) passes: the run stops on it with its own
// processor error. Nor may a text hold a control character (CheckTexts).
std::optional<std::string> CheckSetup(const SimCommon& s);

// For a set-up the run can take: when the run has equations and MinStep
// lies above MaxStep, every step (at most MaxStep long) is shorter than
// MinStep and taken without the error test, whatever AbsError and RelError
// ask. The line saying so, naming both values, such as "MinStep 1e+18 >
// MaxStep 20: no step is error-controlled"; empty otherwise, and for MinStep
// equal to MaxStep (fixed steps, each tested). The run goes as it is: this
// is a warning, not a refusal.
std::optional<std::string> StepWarning(const SimCommon& s);

// The data lines at or above which a run's save points are warned of.
inline constexpr double kManySaveLines = 1.0E9;

// For a set-up the run can take: when the run has equations and an EndTime
// (below 1.0E20, which stands for no end), the save points every RecordDelta
// from the next save time (or TNOW, when later) to EndTime, each a data
// line, number kManySaveLines or more. The line saying so, such as
// "RecordDelta 1e-12 from 0 to EndTime 2: 2e+12 data lines"; empty
// otherwise. The run goes as it is: a warning, not a refusal.
std::optional<std::string> SaveWarning(const SimCommon& s);

// The warnings of a set-up the run can take, StepWarning's first, then
// SaveWarning's; empty when it has none.
std::vector<std::string> SetupWarnings(const SimCommon& s);

// The first text of the eight blocks (UserName, ProjectTitle, then the
// titles of RecordedVars(1) to (50), counted in or not) that holds a control
// character within its length, named with the text written out: "UserName
// is 'ab\r\nc': a text without control characters". Empty when none does.
// A load refuses such a file, and a run such a set-up: the texts go into the
// report and the data file as they are.
std::optional<std::string> CheckTexts(const SimCommon& s);

// The smallest step that moves time t once stored as a 6-byte real, written
// with two digits and never below it: "1.9e-12" for t = 2.
std::string SmallestMove(double t);

}  // namespace velk
