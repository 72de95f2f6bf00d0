// The lines the executive loop writes about a run, each to the console and
// then, the same, to the report file.
#pragma once

#include <cstdint>

#include "integration/integrator.hpp"

namespace velk {

// " DISCRETE EVENT: " code " RELEASED AT " TNOW, when PrintDiscreteRelease.
void ReleaseLine(std::int16_t code);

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
