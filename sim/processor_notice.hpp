// The console notice of a processor error, written where the error is found
// (and before it is raised, when it is): " *** VELK PROCESSOR ERROR 0007 ***"
// with the code in four digits, and the line of detail under it when the
// code has one, indented by five blanks. Which codes have a notice, and
// their detail, is the code's row of the processor-error table.
#pragma once

#include <cstdint>

namespace velk {

// Writes the code's notice, when it has one.
void ProcessorNotice(std::int16_t code);

// The notice, then the processor error.
[[noreturn]] void RaiseProcessorError(std::int16_t code);

}  // namespace velk
