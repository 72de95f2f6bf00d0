// The calendar at scale against a calendar on std::priority_queue
// (calendar_bench.cpp).
#pragma once

namespace velk_bench {

// Registers the group's benchmarks and comparisons.
void RegisterCalendarBenchmarks();

}  // namespace velk_bench
