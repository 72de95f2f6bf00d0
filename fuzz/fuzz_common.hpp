// What the fuzz targets share: the set-up a batch run of ECO starts from,
// made the same for every input, and the check of the whole set-up.
#pragma once

#include "base/clock.hpp"
#include "config/setup_check.hpp"
#include "executive/run_driver.hpp"
#include "model/eco_model.hpp"
#include "program/reset.hpp"
#include "sim/sim_common.hpp"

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
inline void CheckWholeSetup(const SimCommon& s) { (void)CheckSetup(s); }

}  // namespace velk::fuzz
