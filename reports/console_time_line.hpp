// The console's line for each recording time: the clock, so that a user
// sees a batch run move.
#pragma once

namespace velk {

// The time t, fixed 16 wide with 6 decimals, as one console line.
void WriteConsoleTimeLine(double t);

}  // namespace velk
