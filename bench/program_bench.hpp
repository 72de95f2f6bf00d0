// Whole programs as processes of their own (program_bench.cpp).
#pragma once

namespace velk_bench {

// Registers the group's benchmarks and comparisons.
void RegisterProgramBenchmarks();

}  // namespace velk_bench
