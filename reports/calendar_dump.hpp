// The calendar dump: every entry on the calendar with its address, times,
// code and attributes, in the order of the calendar's list.
#pragma once

namespace velk {

class TextOut;

// Writes the calendar dump to out.
void WriteCalendarDump(TextOut& out);
// Writes the calendar dump to the report file.
void DUMPCALENDAR();

}  // namespace velk
