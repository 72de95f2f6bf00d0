// The recorded-data file: a header block per executed run, then one line of
// the recorded values per recording time.
#pragma once

#include <cstdint>

#include "sim/sim_common.hpp"

namespace velk {

// Mode 0 writes the header block, mode 1 the time to the console and one
// data line; any other mode does nothing.
void RECORDDATA(std::int16_t mode);

// The current value of a recorded variable (DD, SS or XX at its index).
double RecordedValue(const RecordedVarSpec& r);

}  // namespace velk
