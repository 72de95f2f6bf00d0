// Whether the terminal can carry the full-screen menu: its type must be
// known to the terminal database and able to move the cursor. Asked before
// any file is made, so that a terminal that cannot show the menu ends the
// program with one line of its own and leaves yesterday's files as they were.
#pragma once

#include <optional>
#include <string>

namespace velk {

// Why the terminal on standard output cannot show the menu, or nothing.
std::optional<std::string> TerminalProblem();

}  // namespace velk
