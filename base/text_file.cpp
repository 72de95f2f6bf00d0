#include "base/text_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/interrupt.hpp"
#include "base/program_reset.hpp"
#include "base/runtime_error.hpp"

namespace velk {

namespace {

// A piece that leaves its line unfinished is kept until the line end comes;
// texts that never end a line go out in parts of this size.
constexpr std::size_t kMaxHeld = 64 * 1024;
// Console output that does not go to a terminal is gathered up to this size.
constexpr std::size_t kConsoleBuffer = 8 * 1024;

// One write to a regular file, which never waits for a reader.
ssize_t WriteToFile(int fd, const char* data, std::size_t n) noexcept {
  for (;;) {
    const ssize_t w = ::write(fd, data, n);
    if (w >= 0 || errno != EINTR) return w;
  }
}

// One write to a pipe, a terminal or a device, which may have to wait for
// room: the bytes written, or -1 with errno, EINTR once a signal has been
// noted. The wait is ppoll's, with the signals that end the program blocked
// everywhere else: a signal that comes after the look at the note is held
// until ppoll lets it in and returns, so none can come unseen just before
// the wait. A write after POLLOUT takes no more than PIPE_BUF bytes, which a
// pipe with room takes whole without waiting; only another writer of the
// same pipe could take that room first, and the signals are let in again
// for the write, so that a signal then still cuts it short.
ssize_t WriteUnlessSignalled(int fd, const char* data, std::size_t n) noexcept {
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int sig : kEndingSignals) sigaddset(&ending, sig);
  for (;;) {
    sigprocmask(SIG_BLOCK, &ending, &before);
    if (gPendingSignal != 0) {
      sigprocmask(SIG_SETMASK, &before, nullptr);
      errno = EINTR;
      return -1;
    }
    pollfd out{fd, POLLOUT, 0};
    const int ready = ::ppoll(&out, 1, nullptr, &before);
    const int pollError = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (ready < 0) {
      if (pollError == EINTR) continue;  // the note decides
      errno = pollError;
      return -1;
    }
    // POLLERR or POLLHUP (the reader has gone) shows in the write's error.
    const ssize_t w = ::write(fd, data, std::min<std::size_t>(n, PIPE_BUF));
    if (w >= 0 || (errno != EINTR && errno != EAGAIN)) return w;
  }
}

// The regular files open now, each locked (or on a file system without
// locks), linked through their nextLocked_.
TextFile* gLocked = nullptr;

}  // namespace

ConsoleOut Console;

void CloseKeepingLocks(int fd) noexcept {
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0) {
    for (TextFile* f = gLocked; f != nullptr; f = f->nextLocked_) {
      struct stat held {};
      if (f->fd_ >= 0 && ::fstat(f->fd_, &held) == 0 && held.st_dev == st.st_dev && held.st_ino == st.st_ino) {
        f->kept_.push_back(fd);
        return;
      }
    }
  }
  if (fd >= 0) ::close(fd);
}

void TextFile::LetGoOfLock() noexcept {
  if (listed_) {
    for (TextFile** at = &gLocked; *at != nullptr; at = &(*at)->nextLocked_)
      if (*at == this) {
        *at = nextLocked_;
        break;
      }
    nextLocked_ = nullptr;
    listed_ = false;
  }
  for (int fd : kept_) ::close(fd);
  kept_.clear();
}

TextFile::~TextFile() { CloseQuietly(); }

bool TextFile::Create(const std::string& name) {
  CloseQuietly();
  name_ = name;
  // Made new when the name is free, so that a file this program made and
  // never wrote to can be taken away again. No O_TRUNC: the old contents go
  // only when something is written.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY;
  fd_ = ::open(name.c_str(), kFlags | O_EXCL, 0666);
  created_ = fd_ >= 0;
  if (fd_ < 0 && errno == EEXIST) fd_ = ::open(name.c_str(), kFlags, 0666);
  if (fd_ < 0) return false;
  struct stat st {};
  regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  emptied_ = failed_ = held_ = gather_ = false;
  written_ = whole_ = 0;
  line_.clear();
  if (regular_) {
    Lock();
    nextLocked_ = gLocked;
    gLocked = this;
    listed_ = true;
  }
  return true;
}

void TextFile::Lock() {
  for (int tries = 0;; ++tries) {
    // The whole file, however long it grows, until it is closed.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_SETLK, &lock) == 0) return;
    // A file system without locks: the file is written unlocked.
    if (errno != EACCES && errno != EAGAIN) return;
    struct flock holder = lock;
    const bool asked = ::fcntl(fd_, F_GETLK, &holder) == 0;
    if (asked && holder.l_type == F_UNLCK && tries < 10) continue;  // let go in between
    // The file is left as it was found. One that this opening made new and
    // another process has locked already is that process's file now.
    ::close(fd_);
    fd_ = -1;
    std::string why = std::string("the ") + role_ + " file \"" + name_ + "\" is in use: ";
    if (asked && holder.l_type != F_UNLCK && holder.l_pid > 0)
      why += "process " + std::to_string(holder.l_pid) + " holds its lock";
    else
      why += "another process holds its lock";
    throw EndLeavingNoNewFile(why);
  }
}

int TextFile::WriteAll(const char* data, std::size_t n) noexcept {
  if (!emptied_) {
    // Devices and pipes have no contents to cut off, nor has an empty file:
    // cutting a file to nothing makes some file systems (ext4) write its
    // data out at the close, which a file that was empty need not pay. A
    // file this opening made new held nothing to cut off.
    if (regular_ && !created_) {
      struct stat st {};
      if (::fstat(fd_, &st) != 0) return errno;
      if (st.st_size > 0 && ::ftruncate(fd_, 0) != 0) return errno;
    }
    emptied_ = true;
  }
  while (n > 0) {
    // A signal during a write that waits (a pipe nobody reads) comes back as
    // EINTR: the note decides, the write is not taken up again.
    const ssize_t w = regular_ ? WriteToFile(fd_, data, n) : WriteUnlessSignalled(fd_, data, n);
    if (w <= 0) return w < 0 ? errno : EIO;
    const std::size_t eol = std::string_view(data, static_cast<std::size_t>(w)).rfind('\n');
    if (eol != std::string_view::npos) whole_ = written_ + static_cast<long long>(eol) + 1;
    written_ += w;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

void TextFile::GiveUp() noexcept {
  line_.clear();
  failed_ = true;
  held_ = false;
  // A full disk or a size limit takes a write part-way (up to the end of the
  // last block it could give): the part of a line that went in is cut off
  // again, so that the file ends with a whole line for whoever reads it.
  if (regular_ && written_ > whole_ && ::ftruncate(fd_, whole_) == 0) written_ = whole_;
}

void TextFile::Fail(const char* what, int error) {
  throw RunTimeError(std::string("cannot ") + what + " the " + role_ + " file \"" + name_ + "\": " +
                     std::strerror(error));
}

void TextFile::Write(const char* data, std::size_t n) {
  const int error = WriteAll(data, n);
  if (error == 0) return;
  GiveUp();
  if (error == EINTR) CheckInterrupt();
  Fail("write", error);
}

void TextFile::Put(std::string_view text) {
  if (fd_ < 0) throw RunTimeError(std::string("write to the ") + role_ + " file, which is not open");
  // After a failing write the program is on its way out with that error;
  // nothing may follow the cut.
  if (failed_ || text.empty()) return;
  if (text.back() != '\n' || held_) {
    line_.append(text);
    if (line_.size() >= kMaxHeld) {
      // Held lines too go out in parts of this size at most.
      held_ = gather_;
      Write(line_.data(), line_.size());
      line_.clear();
    }
    return;
  }
  // A whole line in one piece (a data line) goes out from the caller's buffer.
  if (line_.empty()) {
    Write(text.data(), text.size());
    return;
  }
  line_.append(text);
  Write(line_.data(), line_.size());
  line_.clear();
}

void TextFile::Flush() {
  held_ = gather_ && fd_ >= 0 && !failed_;
  if (fd_ < 0 || failed_ || line_.empty()) return;
  Write(line_.data(), line_.size());
  line_.clear();
}

void TextFile::Close() {
  if (fd_ < 0) return;
  int error = failed_ || line_.empty() ? 0 : WriteAll(line_.data(), line_.size());
  if (error != 0) GiveUp();
  line_.clear();
  held_ = false;
  const char* what = "write";
  const int fd = fd_;
  fd_ = -1;
  // A close interrupted by a signal has closed the file all the same.
  if (::close(fd) != 0 && errno != EINTR && error == 0) {
    error = errno;
    what = "close";
  }
  LetGoOfLock();
  if (error == 0) return;
  if (error == EINTR) CheckInterrupt();
  Fail(what, error);
}

void TextFile::CloseQuietly() noexcept {
  if (fd_ < 0) return;
  // After a signal, a write that would wait is not tried.
  if (!failed_ && !line_.empty() && WriteAll(line_.data(), line_.size()) != 0) GiveUp();
  line_.clear();
  held_ = false;
  ::close(fd_);
  fd_ = -1;
  LetGoOfLock();
}

void TextFile::RemoveIfUnwritten() noexcept {
  if (fd_ < 0 || !created_ || emptied_ || !line_.empty()) return;
  // Only while the name still leads to this file, and before the lock goes
  // with the close.
  struct stat mine {}, named {};
  if (::fstat(fd_, &mine) == 0 && ::lstat(name_.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
      mine.st_ino == named.st_ino && mine.st_size == 0)
    ::unlink(name_.c_str());
  ::close(fd_);
  fd_ = -1;
  LetGoOfLock();
}

ConsoleOut::~ConsoleOut() { Flush(); }

void ConsoleOut::Put(std::string_view text) {
  if (sink_ != nullptr) {
    sink_->append(text);
    return;
  }
  if (lost_ || silent_ || text.empty()) return;
  if (lineWise_ < 0) lineWise_ = ::isatty(STDOUT_FILENO) ? 1 : 0;
  pending_.append(text);
  if (lineWise_ == 1 ? text.back() == '\n' : pending_.size() >= kConsoleBuffer) {
    Write(pending_);
    pending_.clear();
  }
}

void ConsoleOut::Flush() {
  if (sink_ != nullptr || pending_.empty()) return;
  Write(pending_);
  pending_.clear();
}

void ConsoleOut::Reset() {
  sink_ = nullptr;
  Flush();
  pending_.clear();
  lineWise_ = -1;
  lost_ = false;
  silent_ = false;
}

void ConsoleOut::Write(std::string_view text) noexcept {
  if (lost_) return;
  std::fflush(stdout);  // what went out through the C library before comes first
  const char* p = text.data();
  std::size_t n = text.size();
  while (n > 0) {
    const ssize_t w = WriteUnlessSignalled(STDOUT_FILENO, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    // The reader has gone (EPIPE), the disk is full, or a signal has been
    // noted: console output ends here, quietly.
    lost_ = true;
    return;
  }
}

namespace {
// Back as at program start: the console writing to standard output, and taking output again.
const ResetAtProgramStart kResetAtStart{ResetOrder::kBase, [] { Console.Reset(); }};
}  // namespace

}  // namespace velk
