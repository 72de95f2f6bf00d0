#include "sim/sim_common.hpp"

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

}  // namespace velk
