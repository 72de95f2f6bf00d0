// Processor errors: faults of a run that the framework finds (a negative
// delay, an exhausted calendar, an illegal state event, ...). They are raised
// where they are found and reported at the top: the program entry catches
// ProcessorError, writes the error report, the calendar dump and the
// summary, closes the files and ends with exit status 1.
//
// Each code's facts (its message lines in the error report and the console
// notice written where it is found) are one row of one table.
#pragma once

#include <cstdint>

namespace velk {

// Processor error codes (the report prints 1000 + code).
enum ProcessorErrorCode : std::int16_t {
  kErrUndefined = 0,
  kErrNsimNegative = 1,
  kErrTooManySimultaneous = 2,
  kErrRemoveNil = 3,
  kErrNegativeDelay = 4,
  kErrNoRoomForEvent = 5,
  kErrNoRoomForAttributes = 6,
  kErrTooManyAttributes = 7,
  kErrReportFile = 8,
  kErrDataFile = 9,
  kErrIllegalStateEvent = 10,
  // A run with equations that cannot advance or would index past the arrays
  // is refused before it starts.
  kErrRecordDelta = 11,
  kErrTooManyEquations = 12,
  kErrMinStep = 13,
  kErrMaxStep = 14,
};

// The console notice a code gets where it is found: none, the notice line
// alone, or the notice line and a line of detail under it.
enum class NoticeKind : std::uint8_t { None, Bare, Detailed };

// The file whose name a code's second message line gives.
enum class NamedFile : std::uint8_t { None, Report, Data };

struct ProcessorErrorFacts {
  ProcessorErrorCode code;
  // The message lines of the error report; the second is nullptr when there
  // is one line. With a named file the second line is the text followed by
  // the file's name in double quotes.
  const char* message;
  const char* second;
  NamedFile file;
  NoticeKind notice;
  const char* detail;  // the notice's line of detail (NoticeKind::Detailed)
};

// The row of a code; nullptr for a code that has none.
const ProcessorErrorFacts* FactsOf(std::int16_t code);

struct ProcessorError {
  std::int16_t code;
};

// Raises processor error code; a model may call it as well.
[[noreturn]] inline void ERRORREPORT(std::int16_t code) { throw ProcessorError{code}; }

// The exit status after a processor error.
constexpr int kExitProcessorError = 1;

}  // namespace velk
