// SIGINT, SIGTERM and SIGHUP: the handler only notes the signal, however
// often it comes; the loops of the program look at the note and end the
// program in good order (files flushed and closed, the terminal restored,
// exit status 128 + the signal's number). SIGPIPE is ignored: a console that
// has gone away shows up as a failing write, which the console output drops.
// SIGXFSZ is ignored too: a file that reaches the size limit shows up as a
// failing write (EFBIG), a run-time error like a full disk.
#pragma once

#include <poll.h>

#include <csignal>
#include <string_view>

#include "base/runtime_error.hpp"

namespace velk {

// The signals that end the program.
inline constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The first signal noted, 0 when there is none.
extern volatile std::sig_atomic_t gPendingSignal;

// Installs the handlers (and clears the note); RestoreSignalHandlers puts
// back what was there before, for a program that goes on after the run.
void InstallSignalHandlers();
void RestoreSignalHandlers();

// The name of a signal the handlers note ("SIGTERM"), "signal" for others.
const char* SignalName(int sig);

// poll of one descriptor (timeoutMs -1: no limit) that a signal ending the
// program cuts short: -1 with errno EINTR when one is noted before or during
// the wait. The wait is ppoll's, with those signals blocked everywhere else,
// so that one coming after the look at the note is let in by ppoll and ends
// the wait rather than going unseen until the wait is over.
int PollUnlessSignalled(pollfd& p, int timeoutMs) noexcept;

// Writes a text (whole lines) to standard error without holding off a
// signal. A regular file takes it whole. A pipe, a terminal or a socket takes
// it when it has room: before a signal is noted the text waits for room
// until one is; once one is noted nothing waits, and what cannot be written
// at once is given up. Whether all of it was written.
bool WriteToStandardError(std::string_view text) noexcept;

// The exit status after a signal: 128 + its number.
inline void CheckInterrupt() {
  if (gPendingSignal != 0) [[unlikely]]
    throw ProgramEnd{128 + gPendingSignal};
}

}  // namespace velk
