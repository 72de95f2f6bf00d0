// Processes and resources at speed and in memory (process_bench.cpp); its
// benchmarks register themselves as the program starts.
#pragma once

#include <string>
#include <vector>

namespace velk_bench {

// Target 9, the processes waiting for a resource: the figures of the
// probe's runs, and a verdict line for each count.
void PrintWaitingProcesses();
std::vector<std::string> WaitingProcessVerdicts();

}  // namespace velk_bench
