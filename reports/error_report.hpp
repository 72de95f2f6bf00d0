// Processor errors: the error report, which ends the program.
#pragma once

#include <cstdint>

namespace velk {

class TextOut;

// Processor error codes (the report prints 1000 + code).
enum ProcessorError : std::int16_t {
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

// Writes the error report (to the report file, or to standard error when the
// report file could not be created), the calendar dump and the summary,
// closes both files and ends the program with exit status 1.
[[noreturn]] void ERRORREPORT(std::int16_t code);

// The report's own lines (without the calendar dump and the summary).
void WriteErrorReport(TextOut& out, std::int16_t code);

// The exit status after a processor error.
constexpr int kExitProcessorError = 1;

}  // namespace velk
