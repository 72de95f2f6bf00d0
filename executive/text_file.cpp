/*
 * Writes text to files and to the console, where a write that comes up short raises a run-time
 * error. A TextFile must be created before Put, while Flush and both ways of closing accept one
 * that is not open. Console text goes to the sink string while one is set.
 */
#include "executive/text_file.hpp"

#include <cerrno>
#include <cstring>

#include "executive/runtime_error.hpp"

namespace velk {

ConsoleOut Console;

TextFile::~TextFile() { CloseQuietly(); }

bool TextFile::Create(const std::string& name) {
  CloseQuietly();
  name_ = name;
  // Binary mode keeps the caller's CR LF line ends unchanged on every platform.
  f_ = std::fopen(name.c_str(), "wb");
  return f_ != nullptr;
}

void TextFile::Put(std::string_view text) {
  if (f_ == nullptr) throw RunTimeError(std::string("write to the ") + role_ + " file, which is not open");
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f_) != text.size())
    throw RunTimeError(std::string("cannot write the ") + role_ + " file \"" + name_ + "\": " + std::strerror(errno));
}

void TextFile::Flush() {
  if (f_ != nullptr && std::fflush(f_) != 0)
    throw RunTimeError(std::string("cannot write the ") + role_ + " file \"" + name_ + "\": " + std::strerror(errno));
}

void TextFile::Close() {
  if (f_ == nullptr) return;
  std::FILE* f = f_;
  // Cleared before fclose, which gives up the stream even when it fails, so the destructor does
  // not close it again after the throw.
  f_ = nullptr;
  if (std::fclose(f) != 0)
    throw RunTimeError(std::string("cannot close the ") + role_ + " file \"" + name_ + "\": " + std::strerror(errno));
}

void TextFile::CloseQuietly() noexcept {
  if (f_ == nullptr) return;
  std::fclose(f_);
  f_ = nullptr;
}

void ConsoleOut::Put(std::string_view text) {
  if (sink_ != nullptr) {
    sink_->append(text);
    return;
  }
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
    throw RunTimeError(std::string("cannot write to standard output: ") + std::strerror(errno));
}

void ConsoleOut::Flush() {
  if (sink_ == nullptr) std::fflush(stdout);
}

}  // namespace velk
