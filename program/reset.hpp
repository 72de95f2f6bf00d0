// The whole program state put back as at program start, for a program that
// runs the framework more than once in one process (the tests, the
// benchmarks, the fuzz targets).
#pragma once

namespace velk {

// Leaves full-screen mode and restores the signal handlers; destroys the
// calendar and clears SimCommon, the memory budget, the file names and the
// slots; closes the report and data files; drops the signal note, the fixed
// clock, the console's capture and its given-up state, the local-error
// count, the screen grid and window options, and the batch input. What a
// caller needs after that (a fixed clock, a console capture, slots) it
// installs after the call.
void ResetAll();

}  // namespace velk
