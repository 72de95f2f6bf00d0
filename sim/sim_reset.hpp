// The sim layer's state back as at program start.
#pragma once

namespace velk {

// SimCommon, the run's file names and files (ResetSimCommon) and the
// procedure slots. The calendar is destroyed before this (ResetCalendar).
void ResetSim();

}  // namespace velk
