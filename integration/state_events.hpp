// State events: threshold crossings of watched variables, located by step
// halving and released at the commit of the step.
#pragma once

#include <array>
#include <cstdint>

#include "sim/sim_common.hpp"

namespace velk {

// One flag per state event: 1 = release at the next commit.
using ReleaseFlags = std::array<std::uint8_t, kMaxStateEvents>;

// Tests every state event against the values at both ends of the step just
// computed; sets the release flags and the overshoot flag.
void CHECKTHRESHOLDS(ReleaseFlags& flags, bool& overshoot);

}  // namespace velk
