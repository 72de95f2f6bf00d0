// Overrides of scalar set-up fields from the command line (--set NAME=VALUE),
// checked before anything runs against the run range of the field's row in
// the field table (what a configuration file and the model may give it too;
// the set-up menu's prompt takes the row's narrower form range).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

struct Override {
  std::string name;             // the field's own spelling: SS(1) for SS(01)
  std::string value;            // as given, after the '='
  std::function<void()> apply;  // stores the checked value into Sim
};

// Parses "NAME=VALUE"; on failure returns the message saying why, on one
// line. A real is range-checked as it will be stored, a 6-byte real. A text
// arrives as UTF-8 and is stored in CP437, as every text of the set-up: its
// length is counted in characters, and a character CP437 does not have, a
// control character or bytes that are not UTF-8 are refused. program is the
// running program's name, which an unknown name's message points to.
std::optional<std::string> ParseOverride(const std::string& text, Override& out, std::string_view program);
void ApplyOverrides(const std::vector<Override>& overrides);

// Whether --set takes name for a set-up field of its own: a row of the field
// table that a form sets, or SS(i), DD(i) or XX(i) (whatever the index), the
// names a model's parameter may not take.
bool IsSetUpFieldName(std::string_view name);

// One line per accepted name: the name, its value in the current SimCommon
// and what it accepts; then one per named parameter: its name, its slot's
// value, the slot and its description.
std::vector<std::string> FieldListing();

}  // namespace velk
