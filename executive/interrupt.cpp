#include "executive/interrupt.hpp"

namespace velk {

volatile std::sig_atomic_t gPendingSignal = 0;

namespace {

// A later signal changes nothing: the program is already on its way out, and
// the way out must not be cut short with the files' last bytes unwritten.
extern "C" void OnSignal(int sig) {
  if (gPendingSignal == 0) gPendingSignal = sig;
}

}  // namespace

void InstallSignalHandlers() {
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

const char* SignalName(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
  }
}

}  // namespace velk
