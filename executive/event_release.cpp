/*
 * Turns the threshold test's flags into event releases, taking rows in ascending order and
 * finishing one row's hook and calendar call before the next. A row flagged kUnlocated is released
 * like the others, but may first get its tolerance lines, which UnlocatedNotes limits to one set
 * per row until Forget.
 */
#include "executive/event_release.hpp"

#include <cstdio>
#include <string>

#include "base/text_file.hpp"
#include "executive/loop_lines.hpp"
#include "base/text_format.hpp"
#include "calendar/event_calendar.hpp"
#include "process/process.hpp"
#include "reports/recorded_data.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"

namespace velk {

// Row 1 maps to noted_[0]; a second call for the same row returns false.
bool UnlocatedNotes::First(int row) {
  std::uint8_t& n = noted_[row - 1];
  const bool first = n == 0;
  n = 1;
  return first;
}

namespace {

// The band the crossing did not land in, as the test reads the tolerance.
double Band(const StateEventSpec& d) { return d.Tolerance == 0 ? 1.0E-6_r : double(d.Tolerance); }

void UnlocatedLines(const StateEventSpec& d) {
  const std::string code = Int(d.EventCode, 3);
  ReportFile << " THRESHOLD TOLERANCE NOT REACHED, S.EVENT TYPE(" << code << ") AT " << Fix(Sim.TNOW, 13, 7)
             << ", TOLERANCE " << Sci(Band(d), 12) << kEol;
  char band[32];
  std::snprintf(band, sizeof band, "%.6g", Band(d));
  char step[32];
  std::snprintf(step, sizeof step, "%.3g", kShortestHalving);
  RunWarning("state event " + std::to_string(d.EventCode) + " released at " + Fix(Sim.TNOW, 0, 7) +
             " without reaching its tolerance " + band + ": the crossing is located to within a step of " + step);
}

}  // namespace

bool RELEASESEVENTS(ReleaseFlags flags, UnlocatedNotes* notes) {
  SimCommon& s = Sim;
  const int n = s.NumStateEvents;
  bool any = false;
  for (int i = 1; i <= n; ++i) any = any || flags[i - 1] != 0;
  if (!any) return false;
  // Written once, ahead of the hooks, so the data line shows the values before the events change
  // them.
  if (s.RecordAtEvents) RECORDDATA(RecordMode::Line);
  for (int i = 1; i <= n; ++i) {
    // Other nonzero flags release nothing, yet still count for the data line and the true result.
    if (flags[i - 1] != 1 && flags[i - 1] != kUnlocated) continue;
    // Copied before the hook runs, so CodeReleased gets the code that was released even if the
    // model edits the row.
    const std::int16_t code = s.StateEvents(i).EventCode;
    if (flags[i - 1] == kUnlocated && (notes == nullptr || notes->First(i))) UnlocatedLines(s.StateEvents(i));
    const std::string line = " THRESHOLD CROSSED, S.EVENT TYPE(" + Int(code, 3) + ") RELEASED AT " + Fix(s.TNOW, 13, 7);
    ReportFile << line << kEol;
    if (s.PrintStateRelease) Console << line << kEol;
    Call(Hooks.EventHook, code);
    CodeReleased(code);
    ++s.StateEventsExecuted;
    Real ignored;
    NEXTEVENTS(ignored);
  }
  return true;
}

}  // namespace velk
