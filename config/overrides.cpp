#include "config/overrides.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/number_parse.hpp"
#include "sim/name_tables.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

enum class Kind { kReal, kCount, kSwitch, kText, kPriority, kRuns };

struct Setting {
  const char* name;
  Kind kind;
  double low, high;
  void* field;
};

std::vector<Setting> Settings() {
  SimCommon& s = Sim;
  return {
      {"UserName", Kind::kText, 0, 15, &s.UserName},
      {"ProjectTitle", Kind::kText, 0, 15, &s.ProjectTitle},
      {"EchoInput", Kind::kSwitch, 0, 1, &s.EchoInput},
      {"PrintSummary", Kind::kSwitch, 0, 1, &s.PrintSummary},
      {"RunSimulation", Kind::kSwitch, 0, 1, &s.RunSimulation},
      {"Reinitialize", Kind::kSwitch, 0, 1, &s.Reinitialize},
      {"NumberOfRuns", Kind::kRuns, 1, 65535, &s.NumberOfRuns},
      {"StartTime", Kind::kReal, 0, 999999, &s.StartTime},
      {"EndTime", Kind::kReal, 0, 999999, &s.EndTime},
      {"NextStep", Kind::kReal, 0, 999999, &s.NextStep},
      {"MinStep", Kind::kReal, 0, 999999, &s.MinStep},
      {"MaxStep", Kind::kReal, 0, 999999, &s.MaxStep},
      {"RecordDelta", Kind::kReal, 0, 999999, &s.RecordDelta},
      {"AbsError", Kind::kReal, 0, 1, &s.AbsError},
      {"RelError", Kind::kReal, 0, 1, &s.RelError},
      {"NumDD", Kind::kCount, 0, 100, &s.NumDD},
      {"NumSS", Kind::kCount, 0, 100, &s.NumSS},
      {"NumRecorded", Kind::kCount, 0, 50, &s.NumRecorded},
      {"RecordAtEvents", Kind::kSwitch, 0, 1, &s.RecordAtEvents},
      {"NumStateEvents", Kind::kCount, 0, 100, &s.NumStateEvents},
      {"PrintStateRelease", Kind::kSwitch, 0, 1, &s.PrintStateRelease},
      {"NumAttributes", Kind::kCount, 0, 100, &s.NumAttributes},
      {"SecondaryPriority", Kind::kPriority, 0, 3, &s.SecondaryPriority},
      {"PrintDiscreteRelease", Kind::kSwitch, 0, 1, &s.PrintDiscreteRelease},
  };
}

std::string Upper(std::string v) {
  for (auto& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return v;
}

std::optional<bool> ParseSwitch(const std::string& v) {
  const std::string u = Upper(v);
  if (u == "YES" || u == "Y" || u == "TRUE" || u == "1") return true;
  if (u == "NO" || u == "N" || u == "FALSE" || u == "0") return false;
  return std::nullopt;
}

std::string Range(const Setting& f) {
  char buf[64];
  switch (f.kind) {
    case Kind::kReal: std::snprintf(buf, sizeof buf, "a number from %g to %g", f.low, f.high); return buf;
    case Kind::kCount:
    case Kind::kRuns: std::snprintf(buf, sizeof buf, "a whole number from %g to %g", f.low, f.high); return buf;
    case Kind::kSwitch: return "YES or NO";
    case Kind::kText: return "a text of up to 15 characters";
    case Kind::kPriority: return "FIFO, LIFO, LEF or HEF (or 0 to 3)";
  }
  return "";
}

std::string Value(const Setting& f) {
  char buf[64];
  switch (f.kind) {
    case Kind::kReal: std::snprintf(buf, sizeof buf, "%.12g", double(*static_cast<Real*>(f.field))); return buf;
    case Kind::kCount:
      if (std::string(f.name) == "NumAttributes") return std::to_string(*static_cast<std::uint16_t*>(f.field));
      return std::to_string(*static_cast<std::int16_t*>(f.field));
    case Kind::kRuns: return std::to_string(*static_cast<std::uint16_t*>(f.field));
    case Kind::kSwitch: return *static_cast<bool*>(f.field) ? "YES" : "NO";
    case Kind::kText: return static_cast<PString<15>*>(f.field)->str();
    case Kind::kPriority: {
      std::string p = PriorityName(*static_cast<std::uint8_t*>(f.field));
      while (!p.empty() && p.back() == ' ') p.pop_back();
      return p;
    }
  }
  return "";
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (!IsControl(c)) {
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
      out += buf;
    }
  }
  return out;
}

std::optional<std::string> ParseOverride(const std::string& text, Override& out) {
  const auto eq = text.find('=');
  if (eq == std::string::npos) return "--set takes NAME=VALUE, not '" + Printable(text) + "'";
  const std::string name = text.substr(0, eq), value = text.substr(eq + 1);
  for (const Setting& f : Settings()) {
    if (name != f.name) continue;
    const std::string bad = "--set " + name + ": '" + Printable(value) + "' is not " + Range(f);
    out.name = name;
    void* field = f.field;
    switch (f.kind) {
      case Kind::kReal: {
        // The value is compared as it will be stored, a 6-byte real.
        const auto v = ParseReal(value);
        if (!v) return bad;
        const Real x = *v;
        if (x < f.low || x > f.high) return bad;
        out.apply = [field, x] { *static_cast<Real*>(field) = x; };
        return std::nullopt;
      }
      case Kind::kCount:
      case Kind::kRuns: {
        const auto v = ParseInteger(value);
        if (!v || static_cast<double>(*v) < f.low || static_cast<double>(*v) > f.high) return bad;
        const long x = *v;
        if (f.kind == Kind::kRuns || name == "NumAttributes")
          out.apply = [field, x] { *static_cast<std::uint16_t*>(field) = static_cast<std::uint16_t>(x); };
        else
          out.apply = [field, x] { *static_cast<std::int16_t*>(field) = static_cast<std::int16_t>(x); };
        return std::nullopt;
      }
      case Kind::kSwitch: {
        const auto v = ParseSwitch(value);
        if (!v) return bad;
        const bool x = *v;
        out.apply = [field, x] { *static_cast<bool*>(field) = x; };
        return std::nullopt;
      }
      case Kind::kText: {
        if (value.size() > 15) return bad;
        // A line end or other control character would go raw into the
        // report and the data file's header.
        if (std::any_of(value.begin(), value.end(), IsControl)) return bad + " without control characters";
        out.apply = [field, value] { *static_cast<PString<15>*>(field) = value; };
        return std::nullopt;
      }
      case Kind::kPriority: {
        const std::string u = Upper(value);
        int p = -1;
        for (int k = 0; k < 4; ++k) {
          std::string n = PriorityNames[k];
          while (!n.empty() && n.back() == ' ') n.pop_back();
          if (u == n || u == std::to_string(k)) p = k;
        }
        if (p < 0) return bad;
        out.apply = [field, p] { *static_cast<std::uint8_t*>(field) = static_cast<std::uint8_t>(p); };
        return std::nullopt;
      }
    }
  }
  return "--set: no set-up field is called '" + Printable(name) + "' (eco --fields lists them)";
}

void ApplyOverrides(const std::vector<Override>& overrides) {
  for (const Override& o : overrides) o.apply();
}

std::vector<std::string> FieldListing() {
  std::vector<std::string> out;
  for (const Setting& f : Settings()) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%-21s %-16s %s", f.name, Value(f).c_str(), Range(f).c_str());
    out.push_back(buf);
  }
  return out;
}

}  // namespace velk
