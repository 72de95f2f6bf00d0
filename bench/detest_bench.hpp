// The work-precision figure of the non-stiff test problems (detest_bench.cpp).
#pragma once

#include <string>

namespace velk_bench {

// Registers the group's benchmark.
void RegisterDetestBenchmarks();

// The figure's line among the verdicts.
std::string DetestWorkPrecisionLine();

}  // namespace velk_bench
