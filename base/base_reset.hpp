// The base layer's state back as at program start, for a program that runs
// the framework more than once in one process.
#pragma once

namespace velk {

// Restores the signal handlers and drops the signal note; the clock tells the
// system's time again; the console writes to standard output and takes
// output again; the random streams start from the default seed and run 1;
// the memory budget is forgotten and has its default size again.
// Files that the signal note says how to close are closed before this, by
// their owners' resets.
void ResetBase();

}  // namespace velk
