#include "program/reset.hpp"

#include "base/base_reset.hpp"
#include "calendar/event_calendar.hpp"
#include "process/process.hpp"
#include "program/batch_setup.hpp"
#include "sim/sim_reset.hpp"
#include "ui/screen.hpp"

namespace velk {

void ResetAll() {
  // From the top layer down: the screen is left first, and the files are
  // closed while the signal note still says how they may be.
  Screen::Get().Reset();
  ForgetBatchInput();
  EndProcesses();
  ResetCalendar();
  ResetSim();
  ResetBase();
}

}  // namespace velk
