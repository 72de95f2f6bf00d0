// A whole ECO run in the process against Odeint's and against the floor of a
// run (eco_run_bench.cpp).
#pragma once

namespace velk_bench {

// Registers the group's benchmarks and comparisons.
void RegisterEcoRunBenchmarks();

}  // namespace velk_bench
