#include "reports/recorded_data.hpp"

#include <span>

#include "base/clock.hpp"
#include "base/runtime_error.hpp"
#include "reports/console_time_line.hpp"
#include "reports/data_file_writer.hpp"
#include "sim/sim_common.hpp"

namespace velk {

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
    case RecordMode::Header: WriteDataHeader(DataFile, Sim, CurrentClock().Now()); break;
    case RecordMode::Line: {
      const SimCommon& s = Sim;
      WriteConsoleTimeLine(s.TNOW);
      const int n = s.NumRecorded;
      if (n <= 0) break;
      // The values first: a bad column stops the line before anything of it
      // is written.
      double values[kMaxRecorded];
      values[0] = s.TNOW;
      for (int i = 2; i <= n; ++i) values[i - 1] = RecordedValue(s.RecordedVars(i));
      WriteDataLine(DataFile, std::span<const double>(values, static_cast<std::size_t>(n)));
      // What the run has written to the report by now is on disk with the line.
      ReportFile.Flush();
      break;
    }
  }
}

}  // namespace velk
