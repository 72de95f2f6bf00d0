/*
 * Writes the calendar as text by following its list from the first entry, one numbered row each
 * with attributes appended. The row number is kept in Sim.DumpEntryCount, which restarts at zero
 * on each dump and ends as the number of entries written.
 */
#include "reports/calendar_dump.hpp"

#include "base/memory_budget.hpp"
#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "calendar/event_calendar.hpp"
#include "sim/sim_common.hpp"

namespace velk {

void WriteCalendarDump(TextOut& out) {
  SimCommon& s = Sim;
  s.DumpEntryCount = 0;
  out << kEol << kEol;
  out << Blanks(32) << "CALENDAR FILE DUMP AT: " << Fix(s.TNOW, 13, 7) << kEol;
  out << Blanks(11) << "THIS ADDR        X-TIME  S-TIME EVENT  NEXT ADDR  ATTRIBUTES" << kEol << kEol;
  // With no calendar the headings still appear and the count stays 0.
  if (s.CalendarPtr == nullptr) return;
  EventCalendar& c = *s.CalendarPtr;
  for (const CalendarEntry* e = c.First(); e != nullptr; e = c.Next(e)) {
    ++s.DumpEntryCount;
    out << Blanks(10) << "$" << AddressText(e->Address()) << " " << Int(s.DumpEntryCount, 5) << " "
        << Fix(e->XTime, 7, 2) << " " << Fix(e->STime, 7, 2) << " " << Int(e->EventCode, 5) << " $"
        << AddressText(e->Successor() != nullptr ? e->Successor()->Address() : 0);
    if (e->AttrList() != nullptr) {
      AttributeArray values{"attributes"};
      RECOVERATTRIBUTES(e->AttrList(), values);
      int col = 0;
      for (int i = 1; i <= s.NumAttributes; ++i) {
        // The first row holds six values and each continuation row up to seven, since col restarts
        // at 0: 14 attributes print as 6, 7 and 1.
        if (++col == 7) {
          col = 0;
          out << kEol << Blanks(59);
        }
        out << "  " << Fix(values(i), 8, 2);
      }
    }
    out << kEol;
  }
}

void DUMPCALENDAR() { WriteCalendarDump(ReportFile); }

}  // namespace velk
