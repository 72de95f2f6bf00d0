// What the suite prints after its runs (bench_report.cpp): the time per unit
// of work of both sides of every comparison, the memory figures, the
// figures of eco-plot on a long data file and, last, one line per target
// saying whether it is met.
#pragma once

#include "collecting_reporter.hpp"
#include "memory_check.hpp"
#include "plot_check.hpp"

namespace velk_bench {

void PrintReport(const CollectingReporter& times, const MemoryFigures& memory, const PlotFigures& plot);

}  // namespace velk_bench
