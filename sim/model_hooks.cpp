#include "sim/model_hooks.hpp"

#include "base/program_reset.hpp"

namespace velk {

ModelHooks Hooks;

namespace {
// Back as at program start: no procedure in any slot.
const ResetAtProgramStart kResetAtStart{ResetOrder::kSim, [] { Hooks = ModelHooks{}; }};
}  // namespace

}  // namespace velk
