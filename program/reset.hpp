// The whole program state put back as at program start, for a program that
// runs the framework more than once in one process (the tests, the
// benchmarks, the fuzz targets).
#pragma once

namespace velk {

// Runs the reset every piece of the framework registers beside its state
// (base/program_reset.hpp), from the top layer down: leaves full-screen mode
// and restores the signal handlers; ends the processes; destroys the
// calendar and clears SimCommon, the memory budget, the file names and the
// slots; closes the report and data files; drops the signal note, the fixed
// clock, the console's capture and its given-up state, the local-error
// count, the screen grid and window options, the batch input, the loop's
// warning sink and its bound of releases at one time. What a caller needs
// after that (a fixed clock, a console capture, slots, a warning sink) it
// installs after the call.
void ResetAll();

}  // namespace velk
