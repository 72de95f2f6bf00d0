// A slot that the long loops tick, for a watcher above them (the progress
// line of a batch run) that the loops cannot name. A tick costs one
// decrement; only every so many ticks is the slot called, and the slot says
// how many ticks to let pass before its next call, so that it can look at a
// clock at the rate it wants whatever a tick costs.
#pragma once

#include <cstdint>

namespace velk {

// Called when its ticks are counted down; returns the number of ticks until
// its next call (at least 1).
using ProgressSlot = std::uint32_t (*)();

// Ticks left before the slot's next call.
extern std::uint32_t gProgressCountdown;

// Installs a slot (nullptr removes it), to be called at the next tick.
void SetProgressSlot(ProgressSlot slot);

// Calls the slot, if there is one, and counts down again.
void ProgressDue();

inline void ProgressTick() {
  if (--gProgressCountdown == 0) [[unlikely]]
    ProgressDue();
}

}  // namespace velk
