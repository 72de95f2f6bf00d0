// Whole programs as processes of their own.
#include "bench_support.hpp"

namespace velk_bench {

void RegisterProgramBenchmarks() {}

}  // namespace velk_bench
