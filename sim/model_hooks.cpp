#include "sim/model_hooks.hpp"

namespace velk {

ModelHooks Hooks;

}  // namespace velk
