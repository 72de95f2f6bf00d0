#include "program/batch_setup.hpp"

#include <cstdio>
#include <utility>

#include "base/cp437.hpp"
#include "base/runtime_error.hpp"
#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "calendar/event_calendar.hpp"
#include "config/config_file.hpp"
#include "config/setup_check.hpp"
#include "executive/run_driver.hpp"
#include "program/guarded_run.hpp"
#include "reports/error_report.hpp"
#include "sim/processor_error.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

struct BatchInput {
  std::optional<std::vector<std::uint8_t>> image;
  std::vector<Override> overrides;
  bool firstRunPending = false;  // the first run has yet to take them
  const char* programName = ModelDefinition{}.programName;
};

BatchInput gBatch;

void ApplyBatchInput() {
  if (gBatch.image) ApplyConfigImage(*gBatch.image);
  ApplyOverrides(gBatch.overrides);
}

}  // namespace

void HoldBatchInput(std::optional<std::vector<std::uint8_t>> image, std::vector<Override> overrides,
                    const char* programName) {
  gBatch = BatchInput{std::move(image), std::move(overrides), true, programName};
}

void BatchSetup() {
  if (gBatch.firstRunPending) ApplyBatchInput();
  gBatch.firstRunPending = false;
  // A later run may differ from the first one, which was checked before any
  // file was created: by what the model's InitHook set again or what the run
  // before left.
  if (auto why = CheckSetup(Sim)) {
    const std::string line = std::string(gBatch.programName) + ": run " + std::to_string(Sim.RunNumber) + ": " + *why;
    std::fprintf(stderr, "%s\n", Cp437ToUtf8(line).c_str());
    if (ReportFile.IsOpen()) ReportFile << line << kEol;
    throw ProgramEnd{kExitUsage};
  }
}

std::optional<std::string> CheckFirstBatchRun(const ModelDefinition& m, const std::string* save, std::string* failed) {
  std::optional<std::string> why;
  const RunOutcome r = GuardedRun([&] {
    SetProjectDefaults();
    INITRUN();
    Call(m.InitHook);
    Sim.NumEquations = static_cast<std::int16_t>(Sim.NumDD + Sim.NumSS);
    ApplyBatchInput();
    why = CheckSetup(Sim);
    if (!why && save != nullptr) *failed = WriteConfiguration(*save);
  });
  // The model's own faults: the run meets them again and reports them; a
  // save has nothing whole to write.
  if (failed != nullptr) {
    if (r.kind == RunOutcome::Kind::kRunTimeError) *failed = "run-time error: " + r.text;
    if (r.kind == RunOutcome::Kind::kProcessorError) *failed = Cp437ToUtf8(ProcessorErrorMessage(r.code));
  }
  ResetCalendar();
  ResetSimCommon();
  return why;
}

void ForgetBatchInput() { gBatch = BatchInput{}; }

}  // namespace velk
