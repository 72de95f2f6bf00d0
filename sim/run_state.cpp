#include "sim/run_state.hpp"

#include <algorithm>
#include <vector>

namespace velk {

namespace {

// Made on first use, so that objects a model defines as globals register as
// they are initialised.
std::vector<RunState*>& Registry() {
  static std::vector<RunState*> registry;
  return registry;
}

}  // namespace

RunState::RunState() { Registry().push_back(this); }

RunState::~RunState() {
  auto& r = Registry();
  r.erase(std::find(r.begin(), r.end(), this));
}

void RestartRunStates() {
  // A restart may not make or destroy another RunState; a copy keeps the
  // walk safe should one do so all the same.
  const std::vector<RunState*> states = Registry();
  for (RunState* s : states) s->RestartRun();
}

}  // namespace velk
