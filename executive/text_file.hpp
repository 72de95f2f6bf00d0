// Text output channels: the report file, the recorded-data file and the
// console. Texts are written as a run of pieces; line ends are CR LF and are
// written by the caller as pieces of their own (kEol). A failing write stops
// the program with a run-time error.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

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

// A text file created once and written sequentially.
class TextFile : public TextOut {
 public:
  explicit TextFile(const char* role) : role_(role) {}
  ~TextFile() override;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Creates the file empty (an existing file is replaced); false on failure.
  bool Create(const std::string& name);
  bool IsOpen() const { return f_ != nullptr; }
  void Put(std::string_view text) override;
  void Flush() override;
  // Closes the file when it is open; a failing close is a run-time error.
  void Close();
  // Closes without raising, for the way out after another failure.
  void CloseQuietly() noexcept;
  const std::string& name() const { return name_; }

 private:
  std::FILE* f_ = nullptr;
  std::string name_;
  const char* role_;
};

// Standard output, or a replacement that tests install.
class ConsoleOut : public TextOut {
 public:
  void Put(std::string_view text) override;
  void Flush() override;
  // Redirects console output into a string (nullptr restores stdout).
  void CaptureInto(std::string* sink) { sink_ = sink; }

 private:
  std::string* sink_ = nullptr;
};

extern ConsoleOut Console;

}  // namespace velk
