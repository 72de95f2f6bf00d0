// The release of state events flagged by the threshold test, at the commit
// of a step.
#pragma once

#include "integration/state_events.hpp"

namespace velk {

// The state events of one run released with the flag kUnlocated, whose
// crossing passed the whole band in the shortest step of the halving: each
// is released at the end of that step, within kShortestHalving of the
// crossing, and the first such release of each row in a run gets a line in
// the report and a warning (RunWarning) naming its code, the time and the
// tolerance that was not reached.
class UnlocatedNotes {
 public:
  // Whether row i (1-based) has not been noted yet in this run; notes it.
  bool First(int row);
  void Forget() { noted_.fill(0); }

 private:
  ReleaseFlags noted_{};
};

// Releases the flagged state events; true when any was released. Without
// notes every release flagged kUnlocated gets its lines.
bool RELEASESEVENTS(ReleaseFlags flags, UnlocatedNotes* notes = nullptr);

}  // namespace velk
