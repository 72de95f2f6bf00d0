#include "executive/control.hpp"

namespace velk {

void CONTROL() {}

}  // namespace velk
