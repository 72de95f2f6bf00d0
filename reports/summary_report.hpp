// The summary report: counts and final values at the end of a run.
#pragma once

namespace velk {

class TextOut;

// Writes the summary report to the report file.
void SUMMARYREPORT();
// Writes the summary report to out (the error report's target).
void WriteSummaryReport(TextOut& out);

}  // namespace velk
