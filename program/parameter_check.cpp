#include "program/parameter_check.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/cp437.hpp"
#include "base/real48.hpp"
#include "config/overrides.hpp"
#include "reports/results_writer.hpp"
#include "sim/parameter.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

std::string Quoted(const Parameter& p) { return "\"" + Printable(p.Name()) + "\""; }
std::string SlotName(int slot) { return "XX(" + std::to_string(slot) + ")"; }

// What keeps --set NAME=VALUE from carrying the name, or nothing: the '='
// ends the name, a blank or a control character does not survive a command
// line written as one, and a word beginning with -- is taken for an option.
std::optional<std::string> Uncarried(const std::string& name) {
  if (name.empty()) return "it is empty";
  if (name.rfind("--", 0) == 0) return "it begins with --";
  for (const char c : name) {
    if (c == '=') return "it holds '='";
    if (c == ' ') return "it holds a blank";
    if (IsControlByte(static_cast<unsigned char>(c))) return "it holds a control character";
  }
  return std::nullopt;
}

// The faults of one parameter on its own.
std::optional<std::string> OwnFault(const Parameter& p) {
  const std::string who = "parameter " + Quoted(p);
  if (p.Slot() < 1 || p.Slot() > kMaxEquations)
    return who + " has the slot " + SlotName(p.Slot()) + ", outside XX(1) to " + SlotName(kMaxEquations);
  const std::string named = who + " (" + SlotName(p.Slot()) + ")";
  if (auto why = Uncarried(p.Name())) return named + " has a name that --set NAME=VALUE cannot carry: " + *why;
  if (IsSetUpFieldName(p.Name())) return named + " has the name of a set-up field";
  if (IsResultsColumn(p.Name())) return named + " has the name of a column of the results file";
  if (!std::isfinite(p.Default()) || std::fabs(p.Default()) > kReal48Max) {
    char buf[128];
    std::snprintf(buf, sizeof buf, " has the default %g, not a number from %g to %g", p.Default(), -kReal48Max,
                  kReal48Max);
    return named + buf;
  }
  // The description is one line of --fields.
  if (HoldsControl(p.Description())) return named + " has a control character in its description";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ParameterRefusal() {
  std::vector<const Parameter*> earlier;
  std::optional<std::string> why;
  ForEachParameter([&](const Parameter& p) {
    if (why) return;
    if ((why = OwnFault(p))) return;
    for (const Parameter* q : earlier) {
      if (q->Name() == p.Name()) {
        why = "parameters " + Quoted(*q) + " (" + SlotName(q->Slot()) + ") and " + Quoted(p) + " (" +
              SlotName(p.Slot()) + ") have one name";
        return;
      }
      if (q->Slot() == p.Slot()) {
        why = "parameters " + Quoted(*q) + " and " + Quoted(p) + " share " + SlotName(p.Slot());
        return;
      }
    }
    earlier.push_back(&p);
  });
  return why;
}

}  // namespace velk
