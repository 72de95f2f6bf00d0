#include "base/text_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/interrupt.hpp"
#include "base/runtime_error.hpp"

namespace velk {

namespace {

// A piece that leaves its line unfinished is kept until the line end comes;
// texts that never end a line go out in parts of this size.
constexpr std::size_t kMaxHeld = 64 * 1024;
// Console output that does not go to a terminal is gathered up to this size.
constexpr std::size_t kConsoleBuffer = 8 * 1024;

}  // namespace

ConsoleOut Console;

TextFile::~TextFile() { CloseQuietly(); }

bool TextFile::Create(const std::string& name) {
  CloseQuietly();
  name_ = name;
  // No O_TRUNC: the old contents go only when something is written.
  fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd_ < 0) return false;
  struct stat st {};
  regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  emptied_ = false;
  line_.clear();
  return true;
}

int TextFile::WriteAll(const char* data, std::size_t n) noexcept {
  if (!emptied_) {
    // Devices and pipes have no contents to cut off, nor has an empty file:
    // cutting a file to nothing makes some file systems (ext4) write its
    // data out at the close, which a file that was empty need not pay.
    if (regular_) {
      struct stat st {};
      if (::fstat(fd_, &st) != 0) return errno;
      if (st.st_size > 0 && ::ftruncate(fd_, 0) != 0) return errno;
    }
    emptied_ = true;
  }
  while (n > 0) {
    const ssize_t w = ::write(fd_, data, n);
    if (w > 0) {
      data += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) {
      // A signal during a write that waits (a pipe nobody reads): the note
      // decides, the write is not taken up again.
      if (gPendingSignal != 0) return EINTR;
      continue;
    }
    return w < 0 ? errno : EIO;
  }
  return 0;
}

void TextFile::Fail(const char* what, int error) {
  throw RunTimeError(std::string("cannot ") + what + " the " + role_ + " file \"" + name_ + "\": " +
                     std::strerror(error));
}

void TextFile::Write(const char* data, std::size_t n) {
  const int error = WriteAll(data, n);
  if (error == 0) return;
  line_.clear();
  if (error == EINTR) CheckInterrupt();
  Fail("write", error);
}

void TextFile::Put(std::string_view text) {
  if (fd_ < 0) throw RunTimeError(std::string("write to the ") + role_ + " file, which is not open");
  if (text.empty()) return;
  if (text.back() != '\n') {
    line_.append(text);
    if (line_.size() >= kMaxHeld) {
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
  if (fd_ < 0 || line_.empty()) return;
  Write(line_.data(), line_.size());
  line_.clear();
}

void TextFile::Close() {
  if (fd_ < 0) return;
  int error = line_.empty() ? 0 : WriteAll(line_.data(), line_.size());
  line_.clear();
  const char* what = "write";
  const int fd = fd_;
  fd_ = -1;
  // A close interrupted by a signal has closed the file all the same.
  if (::close(fd) != 0 && errno != EINTR && error == 0) {
    error = errno;
    what = "close";
  }
  if (error == 0) return;
  if (error == EINTR) CheckInterrupt();
  Fail(what, error);
}

void TextFile::CloseQuietly() noexcept {
  if (fd_ < 0) return;
  // After a signal, only a write that cannot wait is tried.
  if (!line_.empty() && (regular_ || gPendingSignal == 0)) WriteAll(line_.data(), line_.size());
  line_.clear();
  ::close(fd_);
  fd_ = -1;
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
    const ssize_t w = ::write(STDOUT_FILENO, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR && gPendingSignal == 0) continue;
    // The reader has gone (EPIPE), the disk is full, or a signal came while
    // the console would not take the text: console output ends here, quietly.
    lost_ = true;
    return;
  }
}

}  // namespace velk
