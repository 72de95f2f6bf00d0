// The one guard around framework code that can stop out of line: a run, the
// check of a first batch run, the error report after a processor error. It
// turns each way of stopping into an outcome that the caller reports.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velk {

struct RunOutcome {
  enum class Kind {
    kDone,              // the body came to its end
    kEnded,             // ProgramEnd: a Quit, a signal, a refused later run
    kEndedLeavingNoNew, // EndLeavingNoNewFile: Quit, a file another process holds
    kProcessorError,    // ProcessorError: code
    kRunTimeError,      // RunTimeError: what
  };
  Kind kind = Kind::kDone;
  int status = 0;       // the exit status a ProgramEnd asked for
  std::int16_t code = 0;  // the processor error's code
  std::string text;     // the run-time error's text, or why a file was refused
};

RunOutcome GuardedRun(const std::function<void()>& body);

}  // namespace velk
