// The error report that a processor error ends the program with.
#pragma once

#include <cstdint>
#include <string>

#include "sim/processor_error.hpp"

namespace velk {

class TextOut;

// Writes the error report (to the report file, or to standard error when the
// report file could not be created), the calendar dump and the summary, and
// flushes what it wrote; the program entry then closes the files.
// True when the report went to the report file.
bool ReportProcessorError(std::int16_t code);

// The error's message lines joined in one line, for standard error.
std::string ProcessorErrorMessage(std::int16_t code);

// The report's own lines (without the calendar dump and the summary).
void WriteErrorReport(TextOut& out, std::int16_t code);

}  // namespace velk
