// The executive loop: one simulation run from TNOW until it passes EndTime.
#pragma once

namespace velk {

void CONTROL();

}  // namespace velk
