/*
 * Writes the recorded variables to DataFile as a header block that describes the columns and then
 * one line of values per call, taking everything from the shared Sim. RECORDDATA picks the writer
 * from the mode. Column 1 is the time and NumRecorded counts it, so the variables themselves are
 * rows 2 to NumRecorded of RecordedVars. With a count of zero or less nothing goes to the data
 * file.
 */
#include "reports/recorded_data.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "sim/name_tables.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

// Column 7 gives "; C0007: ".
std::string ColumnId(int column) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "; C%04d: ", column);
  return buf;
}

void WriteHeader() {
  const SimCommon& s = Sim;
  const int n = s.NumRecorded;
  if (n <= 0) return;
  TextFile& f = DataFile;
  const TimeOfDay now = CurrentClock().Now();
  f << ";$HEADER" << kEol;
  f << "; TITLE: " << s.UserName << " / " << s.ProjectTitle << " / " << DateMMDDYY(s.ProjectDate) << " / "
    << Int(s.RunNumber) << kEol;
  f << "; Date : " << DateMMDDYYYY(s.ProjectDate) << kEol;
  f << "; Time : " << TimeHHMM(now.hour, now.minute) << kEol;
  f << "; DATA DEFINITION" << kEol;
  f << "; Name : " << Int(15, 2) << kEol;
  f << "; Unit : " << Int(7, 2) << kEol;
  f << "; COLUMNS=" << Int(n, 4) << ": FORMAT=ASCII" << kEol;
  f << "; HEADER -----Title-----  --Unit-  --Type--  ---Max---  ---Min---" << kEol;
  // The time column gets the run's end and start as its maximum and minimum; the other columns get
  // 0 for both.
  f << "; C0001: TNEXT            TIME     REAL      " << Sci(s.EndTime, 9) << "  " << Sci(s.StartTime, 9) << kEol;
  for (int i = 2; i <= n; ++i) {
    const RecordedVarSpec& r = s.RecordedVars(i);
    f << ColumnId(i) << PadRight(r.Title, 15) << "  " << KindName(r.VarKind) << "(" << Int(r.VarIndex, 3) << ")"
      << "  REAL      " << Int(0, 9) << "  " << Int(0, 9) << kEol;
  }
  f << ";$DATA" << kEol;
}

// The lines are built here, so that a line costs no allocation.
std::vector<char> lineBuffer;

void WriteLine() {
  const SimCommon& s = Sim;
  char time[kMaxFixChars + 2];
  char* t = FixTo(time, s.TNOW, 16, 6);
  *t++ = '\r';
  *t++ = '\n';
  // The console gets the time before the count is tested, so it shows even in a run that records
  // nothing.
  Console << std::string_view(time, static_cast<std::size_t>(t - time));
  const int n = s.NumRecorded;
  if (n <= 0) return;
  // The values first (a bad column stops the line before anything of it is
  // written), then the columns in one pass.
  double values[kMaxRecorded];
  values[0] = s.TNOW;
  // Row i goes to place i - 1, as place 0 holds the time. The array has kMaxRecorded places, so
  // NumRecorded must not exceed that.
  for (int i = 2; i <= n; ++i) values[i - 1] = RecordedValue(s.RecordedVars(i));
  // Each column is given two characters beyond the longest number, and the last 2 are for the line
  // end. The buffer grows when needed and is kept for later lines.
  const std::size_t room = static_cast<std::size_t>(n) * (2 + kMaxFixChars) + 2;
  if (lineBuffer.size() < room) lineBuffer.resize(room);
  char* p = FixColumnsTo(lineBuffer.data(), values, static_cast<std::size_t>(n), 13, 6);
  *p++ = '\r';
  *p++ = '\n';
  DataFile << std::string_view(lineBuffer.data(), static_cast<std::size_t>(p - lineBuffer.data()));
  DataFile.Flush();
}

}  // namespace

double RecordedValue(const RecordedVarSpec& r) {
  const SimCommon& s = Sim;
  switch (r.VarKind) {
    case VarKind::DD: return s.DD(r.VarIndex);
    case VarKind::SS: return s.SS(r.VarIndex);
    case VarKind::XX: return s.XX(r.VarIndex);
    // No value follows this call, so RangeError must not return.
    default: RangeError("KindNames of a recorded variable", r.VarKind, 0, 2);
  }
}

void RECORDDATA(RecordMode mode) {
  switch (mode) {
    case RecordMode::Header: WriteHeader(); break;
    case RecordMode::Line: WriteLine(); break;
  }
}

}  // namespace velk
