// The model's named parameters checked before the program does anything
// else: names that --set can carry and that no set-up field, results column
// or other parameter has, slots of their own within XX(1) to XX(100),
// defaults a 6-byte real holds and descriptions of one line.
#pragma once

#include <optional>
#include <string>

namespace velk {

// Why the registered parameters keep the program from starting, in one line
// that names the parameter and what it clashes with (without the program's
// name); nothing when they are sound. Only the first fault, in the order the
// parameters were made, is told.
std::optional<std::string> ParameterRefusal();

}  // namespace velk
