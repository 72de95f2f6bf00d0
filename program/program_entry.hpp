// The program entry shared by every model program: it fills the slots with
// the model's routines and the set-up front end, names the files, writes the
// free-memory lines and runs the run driver.
#pragma once

#include "base/runtime_error.hpp"  // the exit statuses
#include "program/model_definition.hpp"

namespace velk {

// Runs the program with its command line; returns the exit status.
int RunProgram(int argc, char** argv, const ModelDefinition& model);

}  // namespace velk
