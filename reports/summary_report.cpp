/*
 * Prints the closing summary of a run: project details, event counts and the last values of SS and
 * DD, all read from the shared Sim. SUMMARYREPORT sends it to ReportFile, while the error report
 * passes its own choice of output.
 */
#include "reports/summary_report.hpp"

#include <algorithm>

#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "calendar/calendar_list.hpp"
#include "reports/report_blocks.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"

namespace velk {

// The summary hook is given no output to write to, so it runs only when out is ReportFile itself.
void WriteSummaryReport(TextOut& out) {
  const SimCommon& s = Sim;
  const std::string b10 = Blanks(10);
  out << kFormFeed << kEol << kEol;
  TitleBlock(out, "    V E L K   S U M M A R Y   R E P O R T");
  out << b10 << "SIMULATION PROJECT: " << PadRight(s.ProjectTitle, 15) << "        BY: " << s.UserName << kEol;
  out << b10 << "DATE:" << Blanks(15) << DateMMDDYY(s.ProjectDate) << Blanks(15) << "RUN NUMBER:"
      << Int(s.RunNumber, 5) << kEol;
  out << b10 << "SIM-TIME AT COMPLETION: " << Fix(s.TNOW, 12, 6) << kEol;
  out << kEol << kEol;
  // A null calendar counts as no events remaining, so the summary can be written without one.
  const long remaining = s.CalendarPtr != nullptr ? static_cast<long>(s.CalendarPtr->Count()) : 0;
  out << b10 << "NUMBER OF EVENTS SCHEDULED  " << Int(s.EventsScheduled, 5) << kEol;
  out << b10 << "NUMBER OF EVENTS REMAINING  " << Int(remaining, 5) << kEol;
  out << b10 << "NUMBER OF EVENTS EXECUTED   " << Int(s.EventsExecuted, 5) << kEol;
  out << b10 << "NUMBER OF S.EVENTS EXECUTED " << Int(s.StateEventsExecuted, 5) << kEol;
  const int n = s.NumEquations;
  if (n > 0) {
    out << kEol << kEol;
    out << b10 << "**STATE AND DERIVATIVE VARIABLES***" << kEol << kEol;
    out << "              (I)        SS(I)            DD(I)" << kEol;
    // The smaller of the two bounds keeps the index inside SS and DD. With 130 equations, rows 1
    // to 100 are printed and the line below names 101 to 130.
    for (int i = 1; i <= std::min(n, kMaxEquations); ++i)
      out << Blanks(12) << Int(i, 4) << Blanks(5) << Fix(s.SS(i), 12, 4) << Blanks(4) << Fix(s.DD(i), 12, 4) << kEol;
    // A loaded set-up may count more equations than the arrays hold.
    if (n > kMaxEquations)
      out << Blanks(12) << "EQUATIONS " << Int(kMaxEquations + 1) << " TO " << Int(n)
          << " HAVE NO VALUES: SS AND DD HOLD 100" << kEol;
  }
  // The model's own lines go to the report file, when there is one.
  if (&out == static_cast<TextOut*>(&ReportFile)) Call(Hooks.SummaryHook);
}

void SUMMARYREPORT() { WriteSummaryReport(ReportFile); }

}  // namespace velk
