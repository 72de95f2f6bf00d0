/*
 * Writes each notice to Console; the overload with a detail calls the plain one first, so the
 * detail follows it.
 */
#include "sim/processor_notice.hpp"

#include <cstdio>

#include "base/text_file.hpp"

namespace velk {

void ProcessorNotice(std::int16_t code) {
  char notice[48];
  std::snprintf(notice, sizeof notice, " *** VELK PROCESSOR ERROR %04d ***", code);
  Console << notice << kEol;
}

void ProcessorNotice(std::int16_t code, const char* detail) {
  ProcessorNotice(code);
  Console << "     " << detail << kEol;
}

}  // namespace velk
