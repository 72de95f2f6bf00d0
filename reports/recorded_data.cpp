#include "reports/recorded_data.hpp"

#include <cstdio>
#include <string>

#include "executive/clock.hpp"
#include "executive/sim_common.hpp"
#include "executive/text_file.hpp"
#include "reports/name_tables.hpp"
#include "reports/text_format.hpp"

namespace velk {

namespace {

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
  f << "; C0001: TNEXT            TIME     REAL      " << Sci(s.EndTime, 9) << "  " << Sci(s.StartTime, 9) << kEol;
  for (int i = 2; i <= n; ++i) {
    const RecordedVarSpec& r = s.RecordedVars(i);
    f << ColumnId(i) << PadRight(r.Title, 15) << "  " << KindName(r.VarKind) << "(" << Int(r.VarIndex, 3) << ")"
      << "  REAL      " << Int(0, 9) << "  " << Int(0, 9) << kEol;
  }
  f << ";$DATA" << kEol;
}

void WriteLine() {
  const SimCommon& s = Sim;
  Console << Fix(s.TNOW, 16, 6) << kEol;
  const int n = s.NumRecorded;
  if (n <= 0) return;
  std::string line = "  " + Fix(s.TNOW, 13, 6);
  for (int i = 2; i <= n; ++i) {
    line += "  ";
    line += Fix(RecordedValue(s.RecordedVars(i)), 13, 6);
  }
  line += kEol;
  DataFile << line;
  DataFile.Flush();
}

}  // namespace

double RecordedValue(const RecordedVarSpec& r) {
  const SimCommon& s = Sim;
  switch (r.VarKind) {
    case 0: return s.DD(r.VarIndex);
    case 1: return s.SS(r.VarIndex);
    case 2: return s.XX(r.VarIndex);
    default: RangeError("KindNames of a recorded variable", r.VarKind, 0, 2);
  }
}

void RECORDDATA(std::int16_t mode) {
  if (mode == 0)
    WriteHeader();
  else if (mode == 1)
    WriteLine();
}

}  // namespace velk
