#include "program/reset.hpp"

#include "base/program_reset.hpp"

namespace velk {

// Every piece of the framework registers its own reset beside its state;
// they run from the top layer down.
void ResetAll() { ResetEveryPiece(); }

}  // namespace velk
