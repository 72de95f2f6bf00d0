// The echo report: the run's set-up, written before the run executes, and
// the heading of the process report that follows it.
#pragma once

#include <cstdint>

namespace velk {

void ECHOREPORT();

// How many calendar entries the free memory can hold, with an entry taken as
// 24 bytes plus 12 per attribute: 0.95 x (free div size), rounded.
long CalendarEntryEstimate(std::uint32_t freeBytes, int numAttributes);

}  // namespace velk
