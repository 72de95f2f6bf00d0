/*
 * Assigns fresh values in place, so references into Sim stay valid.
 */
#include "sim/sim_reset.hpp"

#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"

namespace velk {

void ResetSim() {
  ResetSimCommon();
  Hooks = ModelHooks{};
}

}  // namespace velk
