// The program entry shared by every model program: it fills the slots with
// the model's routines and the set-up front end, names the files, writes the
// free-memory lines and runs the run driver.
#pragma once

#include <string>

#include "base/runtime_error.hpp"  // the exit statuses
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
};

// Runs the program with its command line; returns the exit status.
int RunProgram(int argc, char** argv, const ModelDefinition& model);

// Forgets the configuration image, the overrides and the program name a
// program was run with, as at program start.
void ForgetBatchInput();

}  // namespace velk
