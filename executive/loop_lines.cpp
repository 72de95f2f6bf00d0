#include "executive/loop_lines.hpp"

#include <cstdio>
#include <string>

#include "base/program_reset.hpp"
#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

void ConsoleAndReport(const std::string& line) {
  Console << line << kEol;
  ReportFile << line << kEol;
}

WarningSink gWarningSink = nullptr;

}  // namespace

void SetWarningSink(WarningSink sink) { gWarningSink = sink; }

void RunWarning(const std::string& line) {
  if (gWarningSink != nullptr)
    gWarningSink(line);
  else
    std::fprintf(stderr, "warning: %s\n", line.c_str());
}

void ReleaseLine(std::int16_t code) {
  const SimCommon& s = Sim;
  if (!s.PrintDiscreteRelease) return;
  ConsoleAndReport(" DISCRETE EVENT: " + Int(code, 3) + " RELEASED AT " + Fix(s.TNOW, 12, 4));
}

void RecordDeltaTooSmallLine() {
  ConsoleAndReport(" RECORDING DELTA TOO SMALL, RUN ENDED AT TIME: " + Fix(Sim.TNOW, 16, 6));
}

// A run whose error limits cannot be met at MinStep would write a line at
// every step; after the first ones they are counted only.
void LocalErrorLines::Decided(StepOutcome outcome) {
  if (outcome != StepOutcome::ErrorExceeded) return;
  ++count_;
  if (count_ <= kLocalErrorLines)
    ConsoleAndReport(" SPECIFIED LOCAL ERROR EXCEEDED AT TIME: " + Fix(Sim.TNOW, 16, 6));
  else if (count_ == kLocalErrorLines + 1)
    ConsoleAndReport(" FURTHER LOCAL ERROR MESSAGES OF THIS RUN ARE COUNTED ONLY");
}

void LocalErrorLines::EndOfRun() {
  if (count_ > kLocalErrorLines)
    ConsoleAndReport(" " + Int(count_ - kLocalErrorLines) + " FURTHER LOCAL ERROR MESSAGES SUPPRESSED");
  count_ = 0;
}

namespace {
// Back as at program start: the loop's warnings to standard error.
const ResetAtProgramStart kResetAtStart{ResetOrder::kExecutive, [] { SetWarningSink(nullptr); }};
}  // namespace

}  // namespace velk
