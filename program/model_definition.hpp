// What a model program hands to the framework: its name and title, its
// routines, its files' default names and the size of its memory budget.
#pragma once

#include <cstdint>

#include "base/memory_budget.hpp"
#include "executive/control.hpp"
#include "sim/model_hooks.hpp"
#include "sim/run_files.hpp"

namespace velk {

// What a model program hands to the framework.
struct ModelDefinition {
  const char* programName = "velk";  // the command's name, for --help and messages
  const char* title = "VELK";        // one line saying what the model is
  EventProc EventHook = nullptr;
  Proc InitHook = nullptr;
  Proc DerivHook = nullptr;
  Proc PreRunHook = nullptr;
  Proc EchoHook = nullptr;
  Proc SummaryHook = nullptr;
  const char* cfgFileName = "VELK.CFG";
  const char* reportFileName = RunFiles::kReportName;
  const char* dataFileName = RunFiles::kDataName;
  // The bytes the calendar may take (kMinMemoryBudget to kMaxMemoryBudget);
  // the free-memory figures of the console and the reports count down from
  // it. --budget MIB on the command line overrides it.
  std::uint32_t memoryBudget = kMemoryBudget;
  // The releases of the calendar at one simulated time before the run stops
  // with a run-time error (exit status 1): a clock that cannot move on, such
  // as an event that schedules itself again at dt = 0, would loop for ever.
  // A process resume counts as one, however many processes it goes on with.
  // 0 or below takes the default.
  long releasesAtOneTime = kDefaultReleasesAtOneTime;
};

}  // namespace velk
