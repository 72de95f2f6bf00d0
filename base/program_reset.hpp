// State a piece of the framework keeps for the whole program, put back as at
// program start for a program that runs the framework more than once in one
// process (the tests, a driver of many runs). Each piece registers its own
// reset beside the state it keeps, with a namespace-scope ResetAtProgramStart
// object, so that a new piece of state cannot be left out of a list kept
// elsewhere by hand.
//
// The resets run from the top of the tree down, so that what stands on a
// piece is put back before the piece itself: the terminal is left first, the
// files are closed while the signal note still says how they may be, and the
// memory budget forgets its places after everything that held them.
#pragma once

namespace velk {

// Where a piece's reset runs, the highest first; pieces of one order run in
// any order, so none may depend on another of its order.
enum class ResetOrder : int {
  kBudget,     // the memory budget, last of all
  kBase,       // the rest of the bottom layer: signals, clock, console, streams
  kSim,        // SimCommon, its files, the model's hooks
  kCalendar,   // the event calendar
  kProcess,    // processes and what waits
  kExecutive,  // the loop's bounds and sinks
  kProgram,    // the program entry's batch input
  kScreen,     // the terminal, first of all
};

class ResetAtProgramStart {
 public:
  ResetAtProgramStart(ResetOrder order, void (*reset)()) noexcept;
  ResetAtProgramStart(const ResetAtProgramStart&) = delete;
  ResetAtProgramStart& operator=(const ResetAtProgramStart&) = delete;
};

// Runs every registered reset, in the order above.
void ResetEveryPiece();

}  // namespace velk
