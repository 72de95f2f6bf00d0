#include "config/setup_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp437.hpp"
#include "sim/block_layout.hpp"

namespace velk {

namespace {

// An EndTime at or above the one a run initialisation gives stands for no
// end: such a run ends on the model's StopFlag or its events, not on the
// clock, so the clock and the save time are checked only where they start.
constexpr double kNoEndTime = 1.0E20_r;

std::string Number(double v, int digits = 11) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

// Whether t + delta, stored as a 6-byte real, is t again.
bool Absorbed(double t, double delta) { return Round48(t + delta) == t; }

std::string Row(const char* table, int i, const char* field) {
  return std::string(table) + "(" + std::to_string(i) + ")." + field;
}

// A field of a table row, named only when a message needs it: every row is
// looked at before each run, and most are fine.
struct RowField {
  const char* table;
  int i;
  const char* field;
  std::string Name() const { return Row(table, i, field); }
};

std::string OutOfRange(const std::string& field, long v, long low, long high) {
  return field + " is " + std::to_string(v) + ": " + std::to_string(low) + " to " + std::to_string(high);
}

// The step that must move time t: the message when it cannot.
std::optional<std::string> Moves(const char* field, double value, const char* what, double t, double delta) {
  if (!Absorbed(t, delta)) return std::nullopt;
  const std::string at = " to move the " + std::string(what) + " at " + Number(t, 6);
  const std::string least = SmallestMove(t);
  return std::string(field) + " is " + Number(value) + ": " + (least.empty() ? "no value is enough" : "at least " + least) +
         at;
}

// Where an SS or DD index must also lie among the equations, 1 to
// NumEquations (NumDD + NumSS): the integrator and the commits of the loop
// go no further, so a variable past them is never computed and, watched,
// never crosses. XX, the model's own values, go to 100 whatever the count.
std::optional<std::string> AmongEquations(const RowField& field, std::uint8_t kind, long index, long equations) {
  if (kind > VarKind::SS || index <= equations) return std::nullopt;
  return field.Name() + " is " + std::to_string(index) + ": 1 to " + std::to_string(equations) + " (NumEquations) for " +
         KindNames[kind];
}

// The state events the crossing test reads.
std::optional<std::string> CheckStateEvents(const SimCommon& s) {
  for (int i = 1; i <= s.NumStateEvents; ++i) {
    const StateEventSpec& e = s.StateEvents(i);
    // A watched kind other than DD, SS or XX is the run's own illegal-variable
    // error, with its report; such a row reads no variable index.
    if (e.VarKind <= VarKind::XX && (e.VarIndex < 1 || e.VarIndex > kMaxEquations))
      return OutOfRange(Row("StateEvents", i, "VarIndex"), e.VarIndex, 1, kMaxEquations);
    if (auto bad = AmongEquations({"StateEvents", i, "VarIndex"}, e.VarKind, e.VarIndex, s.NumEquations))
      return bad;
    if (e.ThresholdKind < ThresholdKind::Constant && (e.ThresholdIndex() < 1 || e.ThresholdIndex() > kMaxEquations))
      return OutOfRange(Row("StateEvents", i, "ThresholdIndex"), e.ThresholdIndex(), 1, kMaxEquations);
    if (auto bad = AmongEquations({"StateEvents", i, "ThresholdIndex"}, e.ThresholdKind, e.ThresholdIndex(),
                                  s.NumEquations))
      return bad;
    // The band of a DD or SS crossing; an XX crossing always takes 1.0E-6.
    if (e.VarKind <= VarKind::SS && e.Tolerance < 0)
      return Row("StateEvents", i, "Tolerance") + " is " + Number(e.Tolerance) + ": 0 or more";
  }
  return std::nullopt;
}

// The recorded columns after the time column, whose values the echo report
// and the data lines read.
std::optional<std::string> CheckRecorded(const SimCommon& s) {
  for (int i = 2; i <= s.NumRecorded; ++i) {
    const RecordedVarSpec& r = s.RecordedVars(i);
    if (r.VarIndex < 1 || r.VarIndex > kMaxEquations)
      return OutOfRange(Row("RecordedVars", i, "VarIndex"), r.VarIndex, 1, kMaxEquations);
    // Without equations SS and DD are the model's to use as it likes.
    if (s.NumEquations > 0)
      if (auto bad = AmongEquations({"RecordedVars", i, "VarIndex"}, r.VarKind, r.VarIndex, s.NumEquations))
        return bad;
  }
  return std::nullopt;
}

// The clock goes from TNOW by steps of at most MaxStep until it passes
// EndTime (the first step is MaxStep, and a step below MinStep is taken
// without the error test that would change the next one); the next save
// time goes from NextSaveTime by RecordDelta until it passes the start of
// the last step, less the save tolerance. Where an addition is swallowed by
// the rounding of the store, the value stops there and the run never ends;
// the first and the last point of each way are the ones to look at, as a
// larger magnitude only swallows more.
std::optional<std::string> CheckTimeSteps(const SimCommon& s) {
  const double start = s.TNOW, end = s.EndTime;
  const bool bounded = start <= end && end < kNoEndTime;
  if (start <= end) {
    for (const double t : {start, bounded ? end : start})
      if (auto why = Moves("MaxStep", s.MaxStep, "clock", t, s.MaxStep)) return why;
  }
  // The last step starts less than a step before EndTime; a step cut to an
  // event may take MinStep.
  const double step = std::max<double>(s.MinStep, s.MaxStep);
  const double delta = s.RecordDelta;
  const double lastStart = bounded ? std::max(start, end - step) : start;
  const double from = s.NextSaveTime, to = Round48(lastStart - Round48(0.01_r * delta));
  if (from <= to) {
    for (const double x : {from, to})
      if (auto why = Moves("RecordDelta", delta, "save time", x, delta)) return why;
  }
  return std::nullopt;
}

}  // namespace

std::string SmallestMove(double t) {
  const double a = std::fabs(t);
  // Half the spacing of the 6-byte reals at t: 40 significant bits. Below a
  // negative power of two the spacing halves.
  double half = std::ldexp(1.0, -128);
  if (a != 0) {
    int e = 0;
    std::frexp(a, &e);  // a lies in [2^(e-1), 2^e)
    half = std::ldexp(1.0, e - 41);
    if (t < 0 && a == std::ldexp(1.0, e - 1)) half = std::ldexp(1.0, e - 42);
  }
  // Two digits, raised until the value written moves t once stored.
  double v = half;
  for (int k = 0; k < 200; ++k, v *= 1.02) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2g", v);
    const double d = Round48(std::strtod(buf, nullptr));
    if (d > 0 && !Absorbed(t, d)) return buf;
  }
  return "";  // at the largest 6-byte real nothing moves it
}

std::optional<std::string> CheckTexts(const SimCommon& s) {
  auto text = [](std::string_view value, auto fieldName) -> std::optional<std::string> {
    if (!HoldsControl(value)) return std::nullopt;
    return fieldName() + " is '" + Printable(value) + "': a text without control characters";
  };
  for (const FieldDescriptor* f : StoredFields())
    if (f->text)
      if (auto bad = text(f->text(s), [f] { return std::string(f->name); })) return bad;
  for (int i = 1; i <= kMaxRecorded; ++i)
    if (auto bad = text(s.RecordedVars(i).Title.view(), [i] { return RowField{"RecordedVars", i, "Title"}.Name(); }))
      return bad;
  return std::nullopt;
}

std::optional<std::string> CheckSetup(const SimCommon& s) {
  if (auto bad = CheckImageRanges(s, CodeWording::kNamedCodes)) return bad;
  if (auto bad = CheckTexts(s)) return bad;
  if (s.RunNumber < 1) return OutOfRange("RunNumber", s.RunNumber, 1, INT16_MAX);
  // The warm-up that a model's InitHook gives (--set takes no other): a
  // time on the clock, or 0 for none.
  if (!(s.WarmUp >= 0)) return "WarmUp is " + Number(s.WarmUp) + ": 0 (none) or more";
  // Without equations the run reads neither the state events nor the steps,
  // nor, unless the echo report lists their first values, the recorded
  // variables.
  const bool equations = s.RunSimulation && s.NumEquations > 0;
  if (s.EchoInput || equations) {
    if (auto bad = CheckRecorded(s)) return bad;
  }
  if (!equations) return std::nullopt;
  if (s.NumEquations > kMaxEquations) return OutOfRange("NumEquations", s.NumEquations, 0, kMaxEquations);
  for (const auto& [name, value] : {std::pair{"RecordDelta", s.RecordDelta.value()},
                                    std::pair{"MinStep", s.MinStep.value()}, std::pair{"MaxStep", s.MaxStep.value()}})
    if (!(value > 0)) return std::string(name) + " is " + Number(value) + ": more than 0";
  if (auto bad = CheckStateEvents(s)) return bad;
  return CheckTimeSteps(s);
}

std::optional<std::string> StepWarning(const SimCommon& s) {
  if (!(s.RunSimulation && s.NumEquations > 0) || !(s.MinStep > s.MaxStep)) return std::nullopt;
  return "MinStep " + Number(s.MinStep) + " > MaxStep " + Number(s.MaxStep) + ": no step is error-controlled";
}

std::optional<std::string> SaveWarning(const SimCommon& s) {
  if (!(s.RunSimulation && s.NumEquations > 0) || !(s.RecordDelta > 0) || !(s.EndTime < kNoEndTime))
    return std::nullopt;
  // The line at the start, and one at every save point on the way to EndTime.
  const double from = std::max<double>(s.TNOW, s.NextSaveTime);
  const double lines = std::floor((s.EndTime - from) / s.RecordDelta) + 1;
  if (!(lines >= kManySaveLines)) return std::nullopt;
  return "RecordDelta " + Number(s.RecordDelta) + " from " + Number(from) + " to EndTime " + Number(s.EndTime) + ": " +
         Number(lines, 3) + " data lines";
}

std::vector<std::string> SetupWarnings(const SimCommon& s) {
  std::vector<std::string> warnings;
  for (auto warning : {StepWarning(s), SaveWarning(s)})
    if (warning) warnings.push_back(*warning);
  return warnings;
}

}  // namespace velk
