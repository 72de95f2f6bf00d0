// The recorded-data file: a header block per executed run, then one line of
// the recorded values per recording time.
#pragma once

#include <cstdint>

#include "sim/sim_common.hpp"

namespace velk {

// What RECORDDATA writes: the header block, or the time to the console and
// one data line. The values are those of the mode number a model passes;
// any other value writes nothing.
enum class RecordMode : std::int16_t { Header = 0, Line = 1 };

void RECORDDATA(RecordMode mode);

// The current value of a recorded variable (DD, SS or XX at its index).
double RecordedValue(const RecordedVarSpec& r);

}  // namespace velk
