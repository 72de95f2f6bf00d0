/*
 * Looks TERM up in the terminal database and returns the first failed test as a message.
 */
#include "ui/terminal_check.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

#include "base/cp437.hpp"

namespace velk {

std::optional<std::string> TerminalProblem() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') return "TERM is not set, so the terminal type is unknown";
  int error = 0;
  // The database entry only; the terminal itself is not touched.
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK)
    return error == -1 ? std::string("the terminal database cannot be found")
                       : "the terminal type '" + Printable(type) + "' is unknown";
  const char* move = tigetstr("cup");
  // tigetstr gives null for an absent capability and -1 for a non-string one, so both are excluded
  // before the dereference.
  const bool addressable = move != nullptr && move != reinterpret_cast<char*>(-1) && *move != '\0';
  // Frees what setupterm allocated; move may point into it, so addressable is computed first.
  del_curterm(cur_term);
  if (!addressable) return "the terminal type '" + Printable(type) + "' cannot move the cursor";
  return std::nullopt;
}

}  // namespace velk
