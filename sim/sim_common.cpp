#include "sim/sim_common.hpp"

#include "base/program_reset.hpp"

namespace velk {

SimCommon Sim;

RunFiles Files;
bool CalendarMade = false;

void RunFiles::Reset() {
  configName = kConfigPattern;
  reportName = kReportName;
  dataName = kDataName;
  report.CloseQuietly();
  data.CloseQuietly();
  results.CloseQuietly();
}

void ResetSimCommon() {
  Sim = SimCommon{};
  Files.Reset();
}

namespace {
// Back as at program start: SimCommon, the run's file names and its files.
const ResetAtProgramStart kResetAtStart{ResetOrder::kSim, [] { ResetSimCommon(); }};
}  // namespace

}  // namespace velk
