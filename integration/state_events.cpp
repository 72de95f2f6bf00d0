/*
 * Compares each watched variable at both ends of the step just computed with its threshold and
 * sorts crossings into two outcomes. One that ends inside the band sets the row's release flag; a
 * DD or SS one that jumps past it raises overshoot instead, for the caller to act on. Legal rows
 * change nothing in Sim, so the test can be repeated after a shorter step.
 */
#include "integration/state_events.hpp"

#include <string>

#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "calendar/event_calendar.hpp"
#include "sim/model_hooks.hpp"
#include "sim/name_tables.hpp"
#include "sim/processor_error.hpp"

namespace velk {

namespace {

// The band of a crossing: 0 in the table stands for 1.0E-6.
constexpr double kDefaultBand = 1.0E-6_r;

// A threshold that is itself a variable is read as it stands at the end of the step, and both ends
// of the watched variable are compared with that one value.
double Threshold(const StateEventSpec& d) {
  const SimCommon& s = Sim;
  switch (d.ThresholdKind) {
    case ThresholdKind::DD: return s.DD(d.ThresholdIndex());
    case ThresholdKind::SS: return s.SS(d.ThresholdIndex());
    case ThresholdKind::XX: return s.XX(d.ThresholdIndex());
    case ThresholdKind::Constant: return d.ThresholdValue();
    default: RangeError("threshold kind", d.ThresholdKind, 0, 3);
  }
}

// Must not return: the default case that calls it leaves c and p unset.
[[noreturn]] void IllegalVariable(const StateEventSpec& d) {
  Console << "Illegal variable (" << KindName(d.VarKind) << "(" << Int(d.VarIndex)
          << ")) specified for threshold checking" << kEol;
  ERRORREPORT(kErrIllegalStateEvent);
}

}  // namespace

void CHECKTHRESHOLDS(ReleaseFlags& flags, bool& overshoot, ReleaseFlags* passed) {
  const SimCommon& s = Sim;
  overshoot = false;
  if (passed != nullptr) passed->fill(0);
  const int n = s.NumStateEvents;
  for (int j = 1; j <= n; ++j) {
    const StateEventSpec& d = s.StateEvents(j);
    std::uint8_t& flag = flags[j - 1];
    flag = 0;
    const Real t = Threshold(d);
    Real w = d.Tolerance;
    if (w == 0) w = kDefaultBand;
    double c, p;
    switch (d.VarKind) {
      case VarKind::DD: c = s.DD(d.VarIndex), p = s.PrevDD(d.VarIndex); break;
      case VarKind::SS: c = s.SS(d.VarIndex), p = s.PrevSS(d.VarIndex); break;
      // The row's Tolerance has no effect on an XX variable.
      case VarKind::XX: c = s.XX(d.VarIndex), p = s.PrevXX(d.VarIndex), w = kDefaultBand; break;
      default: IllegalVariable(d);
    }
    // A jump of an integrated or derivative variable past the band makes the
    // loop halve the step; a user value is marked on any crossing.
    auto beyond = [&] {
      if (d.VarKind <= VarKind::SS) {
        overshoot = true;
        if (passed != nullptr) (*passed)[j - 1] = 1;
      } else {
        flag = 1;
      }
    };
    if (d.Direction == Direction::Rising || d.Direction == Direction::Either) {
      // With t = 10 and w = 0.5, a rise from 9.8 to 10.3 sets the flag, while one to 10.7 goes to
      // beyond().
      const Real u = t + w;
      if (p <= t && c > u) beyond();
      if (c >= t && c <= u && p < c) flag = 1;
    }
    if (d.Direction == Direction::Falling || d.Direction == Direction::Either) {
      const Real l = t - w;
      if (p >= t && c < l) beyond();
      if (c <= t && c >= l && p > c) flag = 1;
    }
  }
}

}  // namespace velk
