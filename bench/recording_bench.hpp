// Recording a data line against writing the same bytes (recording_bench.cpp).
#pragma once

namespace velk_bench {

// Registers the group's benchmarks and comparisons.
void RegisterRecordingBenchmarks();

}  // namespace velk_bench
