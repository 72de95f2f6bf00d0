// The procedure slots through which the framework calls the model and the
// front end. An empty slot is skipped.
#pragma once

#include <cstdint>

namespace velk {

using EventProc = void (*)(std::int16_t code);
using Proc = void (*)();

struct ModelHooks {
  EventProc EventHook = nullptr;  // each discrete and state event, with its code
  Proc InitHook = nullptr;        // the model's initial values, after each run initialisation
  Proc PreRunHook = nullptr;      // after the set-up, before the echo report
  Proc EchoHook = nullptr;        // own lines near the end of the echo report
  Proc SummaryHook = nullptr;     // own lines at the end of the summary report
  Proc DerivHook = nullptr;       // the model's equations at the current TNOW, SS and XX
  Proc MenuHook = nullptr;        // the set-up of each run
  Proc RunEndHook = nullptr;      // the front end, after each run's reports
};

extern ModelHooks Hooks;

inline void Call(Proc p) {
  if (p != nullptr) p();
}
inline void Call(EventProc p, std::int16_t code) {
  if (p != nullptr) p(code);
}

}  // namespace velk
