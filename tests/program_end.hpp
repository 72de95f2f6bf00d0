// Runs a piece of the framework as the program entry runs the runs: a
// processor error it raises is reported (the error report, the calendar dump
// and the summary) and both files are closed.
#pragma once

#include "base/runtime_error.hpp"
#include "reports/error_report.hpp"
#include "sim/sim_common.hpp"

namespace velk {

// The exit status the program would end with; -1 when f returns.
template <class F>
int EndStatusOf(F&& f) {
  try {
    f();
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const ProcessorError& e) {
    ReportProcessorError(e.code);
    ReportFile.Close();
    DataFile.Close();
    return kExitProcessorError;
  }
  return -1;
}

}  // namespace velk
