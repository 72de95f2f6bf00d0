// The two ways the program stops out of line: a run-time error (an array
// index out of bounds, a failing write) and the end that a processor error
// report or the menu's Quit asks for. Both unwind to the program entry, which
// flushes and closes the files and returns the exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace velk {

class RunTimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown once the program must end now with the given exit status; whatever
// had to be written has been written.
struct ProgramEnd {
  int status;
};

[[noreturn]] void RangeError(const char* name, long index, long low, long high);

}  // namespace velk
