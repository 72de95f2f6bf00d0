#include "executive/interrupt.hpp"

#include <unistd.h>

namespace velk {

volatile std::sig_atomic_t gPendingSignal = 0;

namespace {

extern "C" void OnSignal(int sig) {
  if (gPendingSignal != 0) _exit(128 + sig);
  gPendingSignal = sig;
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a read of the keyboard returns to look at the note
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

}  // namespace velk
