// SIGINT, SIGTERM and SIGHUP: the handler only notes the signal; the loops
// of the program look at the note and end the program in good order (files
// flushed and closed, the terminal restored). A second signal ends the
// program at once.
#pragma once

#include <csignal>

#include "executive/runtime_error.hpp"

namespace velk {

extern volatile std::sig_atomic_t gPendingSignal;

void InstallSignalHandlers();

// The exit status after a signal: 128 + its number.
inline void CheckInterrupt() {
  if (gPendingSignal != 0) [[unlikely]]
    throw ProgramEnd{128 + gPendingSignal};
}

}  // namespace velk
