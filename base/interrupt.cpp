#include "base/interrupt.hpp"

#include <cstddef>
#include <iterator>

namespace velk {

volatile std::sig_atomic_t gPendingSignal = 0;

namespace {

// A later signal changes nothing: the program is already on its way out, and
// the way out must not be cut short with the files' last bytes unwritten.
extern "C" void OnSignal(int sig) {
  if (gPendingSignal == 0) gPendingSignal = sig;
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
struct sigaction gBefore[std::size(kSignals)];
bool gInstalled = false;

}  // namespace

void InstallSignalHandlers() {
  if (!gInstalled)
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], nullptr, &gBefore[i]);
  gInstalled = true;
  gPendingSignal = 0;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // No restart: a read of the keyboard or a write to a stalled pipe returns
  // with EINTR, and the caller looks at the note.
  sa.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void RestoreSignalHandlers() {
  if (!gInstalled) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &gBefore[i], nullptr);
  gInstalled = false;
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
  }
}

}  // namespace velk
