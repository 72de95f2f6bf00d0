/*
 * Prints a code's notice from its table row, then throws when asked to raise.
 */
#include "sim/processor_notice.hpp"

#include <cstdio>

#include "base/text_file.hpp"
#include "sim/processor_error.hpp"

namespace velk {

void ProcessorNotice(std::int16_t code) {
  const ProcessorErrorFacts* f = FactsOf(code);
  // A code without a row prints nothing, yet RaiseProcessorError still throws it.
  if (f == nullptr || f->notice == NoticeKind::None) return;
  char notice[48];
  std::snprintf(notice, sizeof notice, " *** VELK PROCESSOR ERROR %04d ***", code);
  Console << notice << kEol;
  if (f->notice == NoticeKind::Detailed) Console << "     " << f->detail << kEol;
}

void RaiseProcessorError(std::int16_t code) {
  ProcessorNotice(code);
  ERRORREPORT(code);
}

}  // namespace velk
