#include "base/interrupt.hpp"

#include "base/program_reset.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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

// One write to standard error that never waits: through a description of
// its own, opened non-blocking, so that the flag is not set on the one the
// program shares with the shell and the other programs writing there. Where
// that cannot be opened (a socket), a write only when poll finds room now.
// At most PIPE_BUF bytes, which a pipe takes whole or not at all.
ssize_t WriteWithoutWaiting(std::string_view text) noexcept {
  const std::size_t n = std::min<std::size_t>(text.size(), PIPE_BUF);
  const int fd = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    const ssize_t w = ::write(fd, text.data(), n);
    const int error = errno;
    ::close(fd);
    errno = error;
    return w;
  }
  pollfd p{STDERR_FILENO, POLLOUT, 0};
  if (::poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) {
    errno = EAGAIN;
    return -1;
  }
  return ::write(STDERR_FILENO, text.data(), n);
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

bool WriteToStandardError(std::string_view text) noexcept {
  struct stat st {};
  const bool regular = ::fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode);
  while (!text.empty()) {
    ssize_t w = 0;
    if (regular) {
      w = ::write(STDERR_FILENO, text.data(), text.size());
      if (w < 0 && errno == EINTR) continue;
    } else if (gPendingSignal == 0) {
      // Room first, then at most PIPE_BUF bytes, which a pipe with room
      // takes whole; a terminal that takes part and then waits is cut short
      // by a signal (EINTR), after which nothing waits.
      pollfd p{STDERR_FILENO, POLLOUT, 0};
      if (PollUnlessSignalled(p, -1) < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      w = ::write(STDERR_FILENO, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
      if (w < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    } else {
      w = WriteWithoutWaiting(text);
    }
    // A full pipe, a held terminal, a reader gone: the rest is given up.
    if (w <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(w));
  }
  return true;
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // No restart: a read of the keyboard or a write to a stalled pipe returns
  // with EINTR, and the caller looks at the note.
  sa.sa_flags = 0;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // The first installation keeps what each disposition was, in the same
  // call that sets the new one; a second one leaves that record alone.
  const bool first = !gInstalled;
  gInstalled = true;
  gPendingSignal = 0;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    sigaction(kEndingSignals[i], &sa, first ? &gBeforeEnding[i] : nullptr);
  for (std::size_t i = 0; i < std::size(kIgnored); ++i)
    sigaction(kIgnored[i], &ignore, first ? &gBeforeIgnored[i] : nullptr);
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

namespace {
// Back as at program start: the signal handlers as they were found, and no signal noted.
const ResetAtProgramStart kResetAtStart{ResetOrder::kBase, [] {
  RestoreSignalHandlers();
  gPendingSignal = 0;
}};
}  // namespace

}  // namespace velk
