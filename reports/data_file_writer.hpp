// The recorded-data file's writer: a run's header block and its data lines,
// in the layout that data_layout.hpp describes.
#pragma once

#include <span>

#include "base/clock.hpp"
#include "base/text_file.hpp"
#include "sim/sim_common.hpp"

namespace velk {

// The header block of the run that s describes, stamped with the time now;
// nothing when the run records no column. Its lines are held (HoldLines):
// they go out with the first data line, in its write.
void WriteDataHeader(TextFile& f, const SimCommon& s, const TimeOfDay& now);

// One data line: the values of the recorded columns, the time first. Its
// bytes go to the file in one write when the line is whole.
void WriteDataLine(TextFile& f, std::span<const double> values);

}  // namespace velk
