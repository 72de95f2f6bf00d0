// The release of state events flagged by the threshold test, at the commit
// of a step.
#pragma once

#include "integration/state_events.hpp"

namespace velk {

// Releases the flagged state events; true when any was released.
bool RELEASESEVENTS(ReleaseFlags flags);

}  // namespace velk
