#include "integration/state_events.hpp"

namespace velk {

void CHECKTHRESHOLDS(ReleaseFlags& flags, bool& overshoot) {
  flags.fill(0);
  overshoot = false;
}

bool RELEASESEVENTS(ReleaseFlags) { return false; }

}  // namespace velk
