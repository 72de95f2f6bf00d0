// The progress line of a batch run: one line on standard error, redrawn in
// place, with the run being made, how far its clock has got towards
// EndTime, the time the runs have taken and an estimate of the time left.
// It is shown only where a user watches it and nothing else writes there:
// standard error is a terminal, and standard output is not that terminal or
// its console lines are silenced. Writes to the terminal are best-effort:
// one that would block is skipped, and none is retried.
#pragma once

#include <string_view>

namespace velk {

// Whether a batch run shows the line, with its console lines silenced
// (quiet) or not.
bool ProgressLineWanted(bool quiet);

// Starts the line for the runs to come (onlyRun: the one run of --run, 0
// for all): the loops' ticks draw it from now on, at most ten times a second.
void StartProgressLine(const char* programName, int onlyRun);

// Takes the line off the screen, for a line of standard error to take its
// place; the next draw puts it back.
void EraseProgressLine();

// Takes the line off the screen for good: the runs have ended. A terminal
// that holds its output (Ctrl-S) is not waited for: the line then stays
// until the next ErrorLine takes it off.
void StopProgressLine();

// A line of standard error on the program's way out (text with its line
// end), written as WriteToStandardError writes it, so that no signal is held
// off by it. A progress line that could not be erased when the runs ended
// is erased in the same write, never left in front of the line.
void ErrorLine(std::string_view line);

}  // namespace velk
