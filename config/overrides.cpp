#include "config/overrides.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

#include "base/cp437.hpp"
#include "base/number_parse.hpp"
#include "sim/field_table.hpp"
#include "sim/name_tables.hpp"
#include "sim/parameter.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

std::string Upper(std::string v) {
  // toupper is undefined for negative values, which a plain char above 0x7F can have, hence the
  // cast.
  for (auto& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return v;
}

std::optional<bool> ParseSwitch(const std::string& v) {
  const std::string u = Upper(v);
  if (u == "YES" || u == "Y" || u == "TRUE" || u == "1") return true;
  if (u == "NO" || u == "N" || u == "FALSE" || u == "0") return false;
  return std::nullopt;
}

// A priority's name without the blank that pads it in the reports.
std::string PriorityText(long code) {
  std::string p = PriorityName(code);
  while (!p.empty() && p.back() == ' ') p.pop_back();
  return p;
}

// What --set takes for a row: its run range.
std::string Range(const FieldDescriptor& f) {
  char buf[64];
  switch (f.form) {
    case FormKind::Real: std::snprintf(buf, sizeof buf, "a number from %g to %g", f.runLow, f.runHigh); return buf;
    case FormKind::Count: std::snprintf(buf, sizeof buf, "a whole number from %g to %g", f.runLow, f.runHigh); return buf;
    case FormKind::Switch: return "YES or NO";
    case FormKind::Text: std::snprintf(buf, sizeof buf, "a text of up to %g characters", f.runHigh); return buf;
    case FormKind::Priority: {
      const long low = static_cast<long>(f.runLow), high = static_cast<long>(f.runHigh);
      std::string names;
      for (long k = low; k <= high; ++k) names += (k == low ? "" : k == high ? " or " : ", ") + PriorityText(k);
      std::snprintf(buf, sizeof buf, "%s (or %g to %g)", names.c_str(), f.runLow, f.runHigh);
      return buf;
    }
    case FormKind::None: break;
  }
  return "";
}

std::string Value(const FieldDescriptor& f) {
  char buf[64];
  switch (f.form) {
    case FormKind::Real: std::snprintf(buf, sizeof buf, "%.12g", f.number(Sim)); return buf;
    case FormKind::Count: return std::to_string(static_cast<long>(f.number(Sim)));
    case FormKind::Switch: return f.number(Sim) != 0 ? "YES" : "NO";
    case FormKind::Text: return Cp437ToUtf8(Printable(f.text(Sim)));
    case FormKind::Priority: return PriorityText(static_cast<long>(f.number(Sim)));
    case FormKind::None: break;
  }
  return "";
}

// The initial values that the Intlc table edits: SS(i), DD(i) and XX(i) for
// i from 1 to 100, any real a 6-byte real holds.
struct InitialArray {
  const char* name;
  // A pointer to member names the array without tying it to an object; Sim is supplied when the
  // value is written.
  Array1<Real, kMaxEquations> SimCommon::*array;
};
constexpr InitialArray kInitialArrays[] = {{"SS", &SimCommon::SS}, {"DD", &SimCommon::DD}, {"XX", &SimCommon::XX}};

std::string InitialRange() {
  char buf[64];
  std::snprintf(buf, sizeof buf, "a number from %g to %g", -kReal48Max, kReal48Max);
  return buf;
}

// "SS(7)" and the like: the array and the index, which must be 1 to 100.
// Empty for any other name; index 0 for an index out of range.
std::optional<std::pair<const InitialArray*, int>> InitialValueName(const std::string& name) {
  for (const InitialArray& a : kInitialArrays) {
    const std::string head = std::string(a.name) + "(";
    // The name must have at least one character between the parentheses, so "SS()" is no match
    // here and goes on to the field table. The comparison is case-sensitive: "ss(7)" does not
    // match either.
    if (name.size() < head.size() + 2 || name.compare(0, head.size(), head) != 0 || name.back() != ')') continue;
    const std::string digits = name.substr(head.size(), name.size() - head.size() - 1);
    // At most three digits reach stoi, which therefore cannot overflow. "SS(007)" gives 7, while
    // "SS(1000)", "SS(-1)" and "SS(1x)" give index 0, so the caller can complain about the index
    // instead of the name.
    if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
      return std::pair{&a, 0};
    const int i = std::stoi(digits);
    return std::pair{&a, i >= 1 && i <= kMaxEquations ? i : 0};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ParseOverride(const std::string& text, Override& out, std::string_view program) {
  const auto eq = text.find('=');
  if (eq == std::string::npos) return "--set takes NAME=VALUE, not '" + Printable(text) + "'";
  const std::string name = text.substr(0, eq), value = text.substr(eq + 1);
  if (const auto initial = InitialValueName(name)) {
    const InitialArray* a = initial->first;
    const int i = initial->second;
    if (i == 0)
      return "--set " + Printable(name) + ": the index of " + a->name + "(i) is a whole number from 1 to " +
             std::to_string(kMaxEquations);
    const auto v = ParseReal(value);
    if (!v) return "--set " + name + ": '" + Printable(value) + "' is not " + InitialRange();
    const Real x = *v;
    // One field is one results column, however its index is written
    // (SS(1), SS(01) and SS(001) are SS(1)): headed by the index without
    // leading zeros, or by the name of the named parameter whose slot it is.
    const Parameter* p = a->array == &SimCommon::XX ? ParameterAtSlot(i) : nullptr;
    out.name = p != nullptr ? p->Name() : std::string(a->name) + "(" + std::to_string(i) + ")";
    out.value = value;
    out.apply = [array = a->array, i, x] { (Sim.*array)(i) = x; };
    return std::nullopt;
  }
  const FieldDescriptor* f = FindField(name);
  if (f && f->form != FormKind::None) {
    const std::string bad = "--set " + name + ": '" + Printable(value) + "' is not " + Range(*f);
    out.name = name;
    out.value = value;
    switch (f->form) {
      case FormKind::Real: {
        // The value is compared as it will be stored, a 6-byte real.
        const auto v = ParseReal(value);
        if (!v) return bad;
        const Real x = *v;
        if (x < f->runLow || x > f->runHigh) return bad;
        out.apply = [f, x] { f->setNumber(Sim, x); };
        return std::nullopt;
      }
      case FormKind::Count: {
        const auto v = ParseInteger(value);
        if (!v || static_cast<double>(*v) < f->runLow || static_cast<double>(*v) > f->runHigh) return bad;
        const double x = static_cast<double>(*v);
        out.apply = [f, x] { f->setNumber(Sim, x); };
        return std::nullopt;
      }
      case FormKind::Switch: {
        const auto v = ParseSwitch(value);
        if (!v) return bad;
        const double x = *v ? 1 : 0;
        out.apply = [f, x] { f->setNumber(Sim, x); };
        return std::nullopt;
      }
      case FormKind::Text: {
        // The command line's UTF-8 in CP437, whose bytes are the characters
        // counted. A control character, typed (a line end) or one whose
        // CP437 byte is one (U+263A is byte 0x01), would go raw into the
        // report and the data file's header.
        if (HoldsControl(value)) return bad + " without control characters";
        const Cp437Text held = Utf8ToCp437(value);
        if (!held.utf8) return "--set " + name + ": the text is " + held.error;
        if (!held.ok()) return "--set " + name + ": '" + value + "': " + held.error;
        if (static_cast<double>(held.text.size()) > f->runHigh) return bad;
        if (HoldsControl(held.text)) return bad + " without control characters";
        out.apply = [f, cp437 = held.text] { f->setText(Sim, cp437); };
        return std::nullopt;
      }
      case FormKind::Priority: {
        const std::string u = Upper(value);
        long p = -1;
        for (long k = static_cast<long>(f->runLow); k <= static_cast<long>(f->runHigh); ++k)
          if (u == PriorityText(k) || u == std::to_string(k)) p = k;
        if (p < 0) return bad;
        const double x = static_cast<double>(p);
        out.apply = [f, x] { f->setNumber(Sim, x); };
        return std::nullopt;
      }
      case FormKind::None: break;
    }
  }
  // A named parameter: its XX slot, as XX(i) takes it.
  if (const Parameter* p = FindParameter(name)) {
    const auto v = ParseReal(value);
    if (!v) return "--set " + name + ": '" + Printable(value) + "' is not " + InitialRange();
    const Real x = *v;
    out.name = name;
    out.value = value;
    out.apply = [i = p->Slot(), x] { Sim.XX(i) = x; };
    return std::nullopt;
  }
  return std::string("--set: no set-up field ") + (AnyParameter() ? "or parameter " : "") + "is called '" +
         Printable(name) + "' (" + std::string(program) + " --fields lists them)";
}

bool IsSetUpFieldName(std::string_view name) {
  const FieldDescriptor* f = FindField(name);
  return (f != nullptr && f->form != FormKind::None) || InitialValueName(std::string(name)).has_value();
}

void ApplyOverrides(const std::vector<Override>& overrides) {
  // They run in the order given, so of two overrides for the same field the later one wins.
  for (const Override& o : overrides) o.apply();
}

std::vector<std::string> FieldListing() {
  std::vector<std::string> out;
  // The table's set-up rows, in its order.
  for (const FieldDescriptor& f : FieldTable()) {
    if (f.form == FormKind::None) continue;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%-21s %-16s %s", f.name, Value(f).c_str(), Range(f).c_str());
    out.push_back(buf);
  }
  // The initial values, as the Intlc table edits them.
  for (const InitialArray& a : kInitialArrays) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%-21s %-16s %s", (std::string(a.name) + "(i)").c_str(), "i = 1 to 100",
                  InitialRange().c_str());
    out.push_back(buf);
  }
  // The model's named parameters, each with the value its slot holds (the
  // default, unless the model's InitHook gives another), the slot and what
  // it means.
  ForEachParameter([&](const Parameter& p) {
    char value[32];
    std::snprintf(value, sizeof value, "%.12g", p.Value());
    char buf[64];
    std::snprintf(buf, sizeof buf, "%-21s %-16s ", p.Name().c_str(), value);
    out.push_back(buf + ("XX(" + std::to_string(p.Slot()) + "): " + p.Description()));
  });
  return out;
}

}  // namespace velk
