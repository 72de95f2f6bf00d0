/*
 * Builds a processor error's report from the state the run left in Sim, and turns the error's code
 * into text. MessageLines is the one source of that text, both for the report's closing lines and
 * for the single line that ProcessorErrorMessage returns. ReportProcessorError picks one
 * destination first, so that the report, the calendar dump and the summary land in the same place,
 * in that order.
 */
#include "reports/error_report.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "base/memory_budget.hpp"
#include "base/runtime_error.hpp"
#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "calendar/calendar_list.hpp"
#include "calendar/event_calendar.hpp"
#include "reports/calendar_dump.hpp"
#include "reports/summary_report.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

// Standard error, for the error report that has no report file to go to.
class StdErrOut : public TextOut {
 public:
  // A string_view need not end in a null character, so its length is passed on.
  void Put(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stderr); }
  void Flush() override { std::fflush(stderr); }
};

std::vector<std::string> MessageLines(std::int16_t code) {
  const ProcessorErrorFacts* f = FactsOf(code);
  // A code without facts gives no lines: the report then ends without a message, and
  // ProcessorErrorMessage falls back on the number.
  if (f == nullptr) return {};
  std::vector<std::string> lines{f->message};
  if (f->second == nullptr) return lines;
  switch (f->file) {
    case NamedFile::None: lines.emplace_back(f->second); break;
    // The inner parentheses make a std::string before the prefix is joined to it; two character
    // pointers cannot be added.
    case NamedFile::Report: lines.push_back(f->second + ("\"" + RprtFileName.str() + "\"")); break;
    case NamedFile::Data: lines.push_back(f->second + ("\"" + DataFileName.str() + "\"")); break;
  }
  return lines;
}

}  // namespace

void WriteErrorReport(TextOut& out, std::int16_t code) {
  const SimCommon& s = Sim;
  const EventCalendar* calendar = s.CalendarPtr;
  const long remaining = calendar != nullptr ? static_cast<long>(calendar->Count()) : 0;
  const std::string b32 = Blanks(32);
  out << kEol << kEol;
  out << Blanks(44) << "V E L K   E R R O R   R E P O R T" << kEol << kEol << kEol;
  out << b32 << "SIMULATION TERMINATED AT " << Fix(s.TNOW, 12, 4) << kEol << kEol;
  out << b32 << Int(s.EventsScheduled, 5) << "  EVENTS SCHEDULED" << kEol;
  out << b32 << Int(s.EventsExecuted, 5) << "  EVENTS EXECUTED" << kEol;
  out << b32 << Int(remaining, 5) << "  EVENTS REMAINING ON CALENDAR" << kEol << kEol;
  out << b32 << "MEMORY AVAILABLE FOR CALENDAR       " << Int(FreeMemory(), 5) << kEol;
  // Without a calendar, remaining is 0 and this line is left out.
  if (calendar != nullptr) out << b32 << "CURRENT NUMBER OF CALENDAR ENTRIES  " << Int(remaining, 5) << kEol;
  out << kEol;
  for (const std::string& line : MessageLines(code)) out << b32 << line << kEol;
}

bool ReportProcessorError(std::int16_t code) {
  StdErrOut stdErr;
  const bool toFile = ReportFile.IsOpen();
  TextOut& out = toFile ? static_cast<TextOut&>(ReportFile) : stdErr;
  WriteErrorReport(out, code);
  WriteCalendarDump(out);
  WriteSummaryReport(out);
  out.Flush();
  Console.Flush();
  return toFile;
}

std::string ProcessorErrorMessage(std::int16_t code) {
  std::string line;
  for (const std::string& piece : MessageLines(code)) line += (line.empty() ? "" : " ") + piece;
  // Code 7, if it had no facts, would read VELK PROCESSOR ERROR 1007.
  return line.empty() ? "VELK PROCESSOR ERROR " + std::to_string(1000 + code) : line;
}

}  // namespace velk
