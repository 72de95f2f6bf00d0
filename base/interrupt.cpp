#include "base/interrupt.hpp"

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <iterator>

namespace velk {

volatile std::sig_atomic_t gPendingSignal = 0;

namespace {

// A later signal changes nothing: the program is already on its way out, and
// the way out must not be cut short with the files' last bytes unwritten.
extern "C" void OnSignal(int sig) {
  if (gPendingSignal == 0) gPendingSignal = sig;
}

constexpr int kIgnored[] = {SIGPIPE, SIGXFSZ};
// What the signals' dispositions were before the handlers were installed.
struct sigaction gBeforeEnding[std::size(kEndingSignals)];
struct sigaction gBeforeIgnored[std::size(kIgnored)];
bool gInstalled = false;

// Calls f(signal, its disposition before) for every signal handled here.
template <class F>
void ForEachSignal(F f) {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) f(kEndingSignals[i], gBeforeEnding[i]);
  for (std::size_t i = 0; i < std::size(kIgnored); ++i) f(kIgnored[i], gBeforeIgnored[i]);
}

}  // namespace

int PollUnlessSignalled(pollfd& p, int timeoutMs) noexcept {
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int sig : kEndingSignals) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, &before);
  int ready = -1, error = EINTR;
  if (gPendingSignal == 0) {
    const timespec limit{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    ready = ::ppoll(&p, 1, timeoutMs < 0 ? nullptr : &limit, &before);
    error = errno;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (ready < 0) errno = error;
  return ready;
}

void InstallSignalHandlers() {
  if (!gInstalled) ForEachSignal([](int sig, struct sigaction& before) { sigaction(sig, nullptr, &before); });
  gInstalled = true;
  gPendingSignal = 0;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // No restart: a read of the keyboard or a write to a stalled pipe returns
  // with EINTR, and the caller looks at the note.
  sa.sa_flags = 0;
  for (int sig : kEndingSignals) sigaction(sig, &sa, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : kIgnored) sigaction(sig, &ignore, nullptr);
}

void RestoreSignalHandlers() {
  if (!gInstalled) return;
  ForEachSignal([](int sig, const struct sigaction& before) { sigaction(sig, &before, nullptr); });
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
