/*
 * Writes a run's block of the recorded-data file: the header is put out with its lines held, then
 * the data lines follow, one write each. The header has to come first, since the first data line's
 * write carries it. Data lines share one buffer that lasts between calls, so two of them cannot be
 * built at once.
 */
#include "reports/data_file_writer.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_format.hpp"
#include "reports/data_layout.hpp"
#include "sim/name_tables.hpp"

namespace velk {

namespace L = data_layout;

namespace {

std::string ColumnId(int column) {
  // Column 12 gives "; C0012: ", nine characters and a terminator, so 16 bytes leave room.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.*s%0*d: ", static_cast<int>(L::kColumnTag.size()), L::kColumnTag.data(),
                L::kColumnDigits, column);
  return buf;
}

// The lines are built here, so that a line costs no allocation.
std::vector<char> lineBuffer;

}  // namespace

void WriteDataHeader(TextFile& f, const SimCommon& s, const TimeOfDay& now) {
  const int n = s.NumRecorded;
  if (n <= 0) return;
  f.HoldLines();
  f << L::kHeaderMark << kEol;
  f << L::kTitleTag << s.UserName << " / " << s.ProjectTitle << " / " << DateMMDDYY(s.ProjectDate) << " / "
    << Int(s.RunNumber) << kEol;
  f << "; Date : " << DateMMDDYYYY(s.ProjectDate) << kEol;
  f << "; Time : " << TimeHHMM(now.hour, now.minute) << kEol;
  f << "; DATA DEFINITION" << kEol;
  f << "; Name : " << Int(15, 2) << kEol;
  f << "; Unit : " << Int(7, 2) << kEol;
  f << L::kColumnsTag << Int(n, 4) << ": FORMAT=ASCII" << kEol;
  f << "; HEADER -----Title-----  --Unit-  --Type--  ---Max---  ---Min---" << kEol;
  f << ColumnId(1) << PadRight("TNEXT", L::kTitleWidth) << "  TIME     REAL      " << Sci(s.EndTime, 9) << "  "
    << Sci(s.StartTime, 9) << kEol;
  // Column 1 is the clock, written above, so RecordedVars is read from 2 on and n = 1 adds no
  // line.
  for (int i = 2; i <= n; ++i) {
    const RecordedVarSpec& r = s.RecordedVars(i);
    f << ColumnId(i) << PadRight(r.Title, L::kTitleWidth) << "  " << KindName(r.VarKind) << "("
      << Int(r.VarIndex, 3) << ")" << "  REAL      " << Int(0, 9) << "  " << Int(0, 9) << kEol;
  }
  f << L::kDataMark << kEol;
}

void WriteDataLine(TextFile& f, std::span<const double> values) {
  const std::size_t room = values.size() * (2 + kMaxFixChars) + 2;
  // The buffer only grows, so it can be longer than this line: p, not its size, marks the end.
  if (lineBuffer.size() < room) lineBuffer.resize(room);
  char* p = FixColumnsTo(lineBuffer.data(), values.data(), values.size(), L::kValueWidth, L::kValueDecimals);
  *p++ = '\r';
  *p++ = '\n';
  f << std::string_view(lineBuffer.data(), static_cast<std::size_t>(p - lineBuffer.data()));
  f.Flush();
}

}  // namespace velk
