// The statistics section: after the summary at a run's end, one line for each
// tally and each time average the model made, in the order they were made,
// numbers with 6 significant digits; then, when some statistic has enough
// batches, a table of the batch means' 95% intervals.
#pragma once

namespace velk {

class TextOut;

// Writes the statistics section to out; nothing when no statistic is
// registered.
void WriteStatisticsReport(TextOut& out);
// Writes the statistics section to the report file.
void STATISTICSREPORT();

}  // namespace velk
