// Overrides of scalar set-up fields from the command line (--set NAME=VALUE),
// checked before anything runs against the range of the field's row in the
// field table, the same row whose range the set-up menu's prompt takes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

struct Override {
  std::string name;
  std::function<void()> apply;  // stores the checked value into Sim
};

// Parses "NAME=VALUE"; on failure returns the message saying why, on one
// line. A real is range-checked as it will be stored, a 6-byte real; a text
// may hold no control characters.
std::optional<std::string> ParseOverride(const std::string& text, Override& out);
void ApplyOverrides(const std::vector<Override>& overrides);

// text with its control characters written out (\r, \n, \t, \xNN), so that
// a message quoting it stays on one line.
std::string Printable(std::string_view text);

// One line per accepted name: the name, its value in the current SimCommon
// and what it accepts.
std::vector<std::string> FieldListing();

}  // namespace velk
