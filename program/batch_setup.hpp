// The batch front end: no screen. What the command line gives the runs (the
// configuration file's image and the --set overrides) is held in one object
// from the start of the program to its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/overrides.hpp"
#include "program/model_definition.hpp"

namespace velk {

// Holds what the batch runs take: the configuration image (none when no
// file was named), the overrides, the program name for messages, and the one
// run to make (--run; 0 for all).
void HoldBatchInput(std::optional<std::vector<std::uint8_t>> image, std::vector<Override> overrides,
                    const char* programName, int onlyRun = 0);

// The set-up step of a batch run (the MenuHook of batch mode): the first run
// takes the image, then the overrides; each later run that is initialised
// afresh (Reinitialize) takes them again around what the run loop owns, and
// so does the one run of --run. A set-up it
// cannot take ends the program with exit status 2, the line saying why on
// standard error and at the end of the report. A set-up whose steps go
// without error control (StepWarning) runs as it is, with a line on
// standard error at the first run that has those step bounds.
void BatchSetup();

// The set-up of the first batch run, made as the run driver will make it
// (project defaults, run initialisation, the model's initial values, then
// the image and the overrides) and checked before any file is created; why
// it is refused, or nothing. SimCommon, the calendar and the budget are then
// put back as at program start. With save, a set-up that can go is written
// to that configuration file instead (failed names why that did not work).
std::optional<std::string> CheckFirstBatchRun(const ModelDefinition& m, const std::string* save = nullptr,
                                              std::string* failed = nullptr);

// Creates the results file (a run-time error when it cannot be made);
// BatchRunEnd (the RunEndHook of batch mode) writes each run's rows to it
// once it is open, after the header row the first time.
void OpenResults(const std::string& name);
void BatchRunEnd();

// Forgets the held input, as at program start.
void ForgetBatchInput();

}  // namespace velk
