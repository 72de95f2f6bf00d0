#include "executive/event_release.hpp"

#include <string>

#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "calendar/event_calendar.hpp"
#include "process/process.hpp"
#include "reports/recorded_data.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"

namespace velk {

bool RELEASESEVENTS(ReleaseFlags flags) {
  SimCommon& s = Sim;
  const int n = s.NumStateEvents;
  bool any = false;
  for (int i = 1; i <= n; ++i) any = any || flags[i - 1] != 0;
  if (!any) return false;
  if (s.RecordAtEvents) RECORDDATA(RecordMode::Line);
  for (int i = 1; i <= n; ++i) {
    if (flags[i - 1] != 1) continue;
    const std::int16_t code = s.StateEvents(i).EventCode;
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
