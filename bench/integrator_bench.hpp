// The integration step of a 100-equation linear model against the bare step
// and Odeint's (integrator_bench.cpp).
#pragma once

namespace velk_bench {

// Registers the group's benchmarks and comparisons.
void RegisterIntegratorBenchmarks();

}  // namespace velk_bench
