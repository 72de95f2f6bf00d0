#include "reports/summary_report.hpp"

#include "executive/sim_common.hpp"
#include "executive/text_file.hpp"

namespace velk {

void WriteSummaryReport(TextOut&) {}

void SUMMARYREPORT() { WriteSummaryReport(ReportFile); }

}  // namespace velk
