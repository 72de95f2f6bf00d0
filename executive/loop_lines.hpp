// The lines the executive loop writes about a run, each to the console and
// then, the same, to the report file.
#pragma once

#include <cstdint>
#include <string>

#include "integration/integrator.hpp"

namespace velk {

// " DISCRETE EVENT: " code " RELEASED AT " TNOW, when PrintDiscreteRelease.
void ReleaseLine(std::int16_t code);

// A warning of the run that goes to neither file: by default a line on
// standard error; a front end may put its own sink in its place (the batch
// mode's names the program and the run and keeps the progress line below
// it). nullptr puts the default back.
using WarningSink = void (*)(const std::string& line);
void SetWarningSink(WarningSink sink);
void RunWarning(const std::string& line);

// The run ends because the save time cannot move on: RecordDelta is lost in
// the rounding of NextSaveTime + RecordDelta.
void RecordDeltaTooSmallLine();

// The local-error lines of one run: a line for each step whose error limits
// could not be met at MinStep, at the time of the step's last stage. The
// first kLocalErrorLines are written, then one line says that further ones
// are only counted, and at the end of the run one line gives their number.
inline constexpr long kLocalErrorLines = 100;

class LocalErrorLines final : public StepObserver {
 public:
  void Decided(StepOutcome outcome) override;
  // The number of the lines not written, if any; the count starts again.
  void EndOfRun();

 private:
  long count_ = 0;  // local-error lines of this run, written or not
};

}  // namespace velk
