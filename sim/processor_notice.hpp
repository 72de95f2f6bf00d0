// The console notice of a processor error, written where the error is found
// (and before it is raised, when it is): " *** VELK PROCESSOR ERROR 0007 ***"
// with the code in four digits, and the line of detail under it when there is
// one, indented by five blanks.
#pragma once

#include <cstdint>

namespace velk {

void ProcessorNotice(std::int16_t code);
void ProcessorNotice(std::int16_t code, const char* detail);

}  // namespace velk
