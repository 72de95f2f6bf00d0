/*
 * Builds the line, CR LF included, in a stack buffer and hands it to Console in one piece.
 */
#include "reports/console_time_line.hpp"

#include <string_view>

#include "base/text_file.hpp"
#include "base/text_format.hpp"

namespace velk {

void WriteConsoleTimeLine(double t) {
  char time[kMaxFixChars + 2];
  char* p = FixTo(time, t, 16, 6);
  *p++ = '\r';
  *p++ = '\n';
  Console << std::string_view(time, static_cast<std::size_t>(p - time));
}

}  // namespace velk
