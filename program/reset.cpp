#include "program/reset.hpp"

#include "base/clock.hpp"
#include "base/interrupt.hpp"
#include "base/random.hpp"
#include "base/text_file.hpp"
#include "calendar/event_calendar.hpp"
#include "program/program_entry.hpp"
#include "sim/model_hooks.hpp"
#include "ui/screen.hpp"

namespace velk {

void ResetAll() {
  Screen::Get().Reset();
  RestoreSignalHandlers();
  // The files are closed while the signal note still says how they may be.
  ResetSimCommon();
  gPendingSignal = 0;
  Hooks = ModelHooks{};
  UseCalendarIndex(true);
  SetClock(nullptr);
  Console.Reset();
  ForgetBatchInput();
  ResetRandomStreams();
}

}  // namespace velk
