// State events: threshold crossings of watched variables, located by step
// halving and released at the commit of the step.
#pragma once

#include <array>
#include <cstdint>

#include "sim/sim_common.hpp"

namespace velk {

// One flag per state event: 1 = release at the next commit; kUnlocated =
// release at the next commit, though the crossing passed the whole band in
// the shortest step the halving takes (see kShortestHalving).
using ReleaseFlags = std::array<std::uint8_t, kMaxStateEvents>;
inline constexpr std::uint8_t kUnlocated = 2;

// The halving of a step whose DD or SS crossing passed its band stops at this
// step size: a crossing still past the band is then located to within it.
inline constexpr double kShortestHalving = 1.0E-9_r;

// Tests every state event against the values at both ends of the step just
// computed; sets the release flags and the overshoot flag. With passed, also
// marks there (1, others 0) the DD and SS rows whose crossing passed the
// whole band, those that make overshoot true.
void CHECKTHRESHOLDS(ReleaseFlags& flags, bool& overshoot, ReleaseFlags* passed = nullptr);

}  // namespace velk
