// The ways the program stops out of line: a run-time error (an array index
// out of bounds, a failing write), the end that a processor error report or
// a signal asks for, and the end that leaves no new file behind (the menu's
// Quit, a file another run holds). All unwind to the program entry, which
// flushes and closes the files and returns the exit status.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace velk {

class RunTimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Exit statuses (after a signal: 128 + its number).
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // after a processor error or a run-time error
constexpr int kExitUsage = 2;    // bad command line, a refused input file, a file in use

// Thrown once the program must end now with the given exit status; whatever
// had to be written has been written.
struct ProgramEnd {
  int status;
};

// An end that leaves behind no file this program created and never wrote
// to: the menu's Quit (no refusal, status kExitOk), or a report or data file
// refused at its opening because another process holds it (the refusal is
// the line for standard error, status kExitUsage). The program entry removes
// those files before it closes the others; files that were there before stay
// as they were.
struct EndLeavingNoNewFile : ProgramEnd {
  explicit EndLeavingNoNewFile(std::string why = {})
      : ProgramEnd{why.empty() ? kExitOk : kExitUsage}, refusal(std::move(why)) {}
  std::string refusal;  // why a file was refused, after the program's name; empty after Quit
};

[[noreturn]] void RangeError(const char* name, long index, long low, long high);

}  // namespace velk
