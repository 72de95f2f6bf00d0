// What the fuzz targets share: the set-up a batch run of ECO starts from,
// made the same for every input, and the check of the whole set-up when the
// library has one.
#pragma once

#include "base/clock.hpp"
#include "executive/run_driver.hpp"
#include "model/eco_model.hpp"
#include "program/reset.hpp"
#include "sim/sim_common.hpp"
#if __has_include("config/setup_check.hpp")
#include "calendar/event_calendar.hpp"
#include "config/setup_check.hpp"
#define VELK_FUZZ_SETUP_CHECK 1
#endif

namespace velk::fuzz {

// The project defaults, a fresh run and ECO's initial values, as --fields
// shows them, on a fixed date so that every input meets the same state.
inline void StartFromBatchDefaults() {
  static const FixedClock clock({1987, 3, 14}, {12, 0});
  ResetAll();
  SetClock(&clock);
  SetProjectDefaults();
  INITRUN();
  eco::InitialValues();
}

// The check of the set-up as it will run, whatever it answers.
template <class S>
void CheckWholeSetup([[maybe_unused]] const S& s) {
#ifdef VELK_FUZZ_SETUP_CHECK
  if constexpr (requires { velk::CheckSetup(s); })
    (void)velk::CheckSetup(s);
  else
    static_assert(sizeof(S) == 0, "CheckSetup is expected to take the set-up it checks");
#endif
}

}  // namespace velk::fuzz
