// Text output channels: the report file, the recorded-data file and the
// console. Texts are written as a run of pieces; line ends are CR LF and are
// written by the caller as pieces of their own (kEol) or at the end of a
// piece. A file gets each line with one write as soon as the line is
// complete, so that a failing write (a full disk) stops the program with a
// run-time error at the line where it fails, and an end by a signal loses no
// complete line. The exceptions are asked for: lines held (HoldLines) go
// out together with the next flush, in one write, and at the latest when
// the file is closed, on every way out; a file that gathers its lines
// (GatherLines) holds them so after every flush too. A write that fails part-way leaves a regular file cut back
// to its last whole line. No write holds off a signal: a pipe or terminal
// that takes nothing is waited for only until a signal comes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

inline constexpr std::string_view kEol = "\r\n";

class TextOut {
 public:
  virtual ~TextOut() = default;
  virtual void Put(std::string_view text) = 0;
  virtual void Flush() {}
};

inline TextOut& operator<<(TextOut& out, std::string_view text) {
  out.Put(text);
  return out;
}

// Closes a descriptor that this program opened for a look at a file (a load,
// a save's check). Record locks belong to the process, and any close of a
// file lets go of them: when fd is a descriptor of a file that an open
// TextFile has locked, that TextFile keeps it and closes it with its own, so
// that the lock stays until the file is closed.
void CloseKeepingLocks(int fd) noexcept;

// A text file opened once and written sequentially. A regular file is
// locked (an advisory write lock) from its opening to its closing, so that
// two runs never write one file together; devices and pipes are not.
class TextFile : public TextOut {
 public:
  explicit TextFile(const char* role) : role_(role) {}
  ~TextFile() override;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens the file for writing, creating it when it does not exist; false on
  // failure. An existing file keeps its contents until the first byte is
  // written to it, which empties it first: a file that receives nothing is
  // left as it was. A regular file whose lock another process holds is
  // refused (EndLeavingNoNewFile naming the file and that process) and left
  // untouched.
  bool Create(const std::string& name);
  bool IsOpen() const { return fd_ >= 0; }
  void Put(std::string_view text) override;
  // Keeps the whole lines that follow, until the next Flush or the close
  // writes them with what follows them in one write: a block of lines that
  // is of use only with the line after it (the data file's header and its
  // first data line) costs one write, not one a line. A failing write of
  // held lines is found at that flush.
  void HoldLines() { held_ = fd_ >= 0 && !failed_; }
  // Holds whole lines from now until the file is closed: each flush writes
  // what has gathered in one write, and so does every 64 KiB. A file whose
  // lines matter only as a whole at the points its writer flushes (the
  // report, flushed with every data line and at the end of every run) costs
  // a write a flush, not one a line.
  void GatherLines() {
    gather_ = true;
    HoldLines();
  }
  // Writes what there is of an unfinished line, and the lines held.
  void Flush() override;
  // Writes an unfinished line and closes the file when it is open; a failing
  // write or close is a run-time error (the file is closed all the same).
  void Close();
  // Closes without raising, for the way out after another failure; an
  // unfinished line is still written when that can be done.
  void CloseQuietly() noexcept;
  // Closes and removes the file when this program created it and nothing
  // has been written or is waiting to be; otherwise leaves it open.
  void RemoveIfUnwritten() noexcept;
  const std::string& name() const { return name_; }

 private:
  // Writes all n bytes (the first write empties the file); on failure the
  // error number, 0 on success.
  int WriteAll(const char* data, std::size_t n) noexcept;
  void Write(const char* data, std::size_t n);
  // After a failing write: a regular file is cut back to its last whole
  // line, and the file takes nothing more.
  void GiveUp() noexcept;
  void Lock();
  [[noreturn]] void Fail(const char* what, int error);
  // Closes the descriptors kept for the lock (CloseKeepingLocks) and takes
  // the file off the list of locked files; fd_ itself is the caller's.
  void LetGoOfLock() noexcept;
  friend void CloseKeepingLocks(int fd) noexcept;

  int fd_ = -1;
  bool regular_ = false;  // a regular file: emptied at the first write, writes never block
  bool created_ = false;  // made by this opening
  bool emptied_ = false;
  bool failed_ = false;  // a write failed: nothing more goes to the file
  bool held_ = false;    // whole lines wait in line_ for the next flush
  bool gather_ = false;  // lines are held again after every flush
  long long written_ = 0;  // bytes written since the file was emptied
  long long whole_ = 0;    // of those, the bytes up to the end of the last whole line
  std::string line_;  // the unfinished line, after the lines held
  std::string name_;
  const char* role_;
  // While a regular file is open: the other locked files (a list through
  // every open one), and descriptors of this file opened elsewhere in the
  // program, which are closed with fd_ so that the lock outlives them.
  TextFile* nextLocked_ = nullptr;
  bool listed_ = false;
  std::vector<int> kept_;
};

// Standard output, or a replacement that tests install. Once a write to it
// fails (the reader of a pipe has gone, a full disk), or a signal has been
// noted, the console takes no more output and the run goes on without it.
class ConsoleOut : public TextOut {
 public:
  ~ConsoleOut() override;
  void Put(std::string_view text) override;
  void Flush() override;
  // Redirects console output into a string (nullptr restores stdout).
  void CaptureInto(std::string* sink) { sink_ = sink; }
  // Drops all console output from now on (quiet batch runs), or no more.
  void Silence(bool on) { silent_ = on; }
  // Whether console output has been given up after a failing write or a signal.
  bool Lost() const { return lost_; }
  // Back as at program start: what is held goes out to standard output, and
  // output is taken again after a failing write.
  void Reset();

 private:
  void Write(std::string_view text) noexcept;

  std::string* sink_ = nullptr;
  std::string pending_;  // on a terminal a part line, otherwise up to kConsoleBuffer bytes
  int lineWise_ = -1;    // 1 on a terminal, 0 otherwise, -1 not yet known
  bool lost_ = false;
  bool silent_ = false;
};

extern ConsoleOut Console;

}  // namespace velk
