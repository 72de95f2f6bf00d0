// ECO: an energy-flow model of an ecosystem with five compartments driven by
// a sinusoidal solar input.
#pragma once

#include <cstdint>

#include "velk.hpp"

namespace eco {

// The event routine: ECO defines no events of its own.
void Events(std::int16_t code);
// The initial-values routine.
void InitialValues();
// The equations routine: the solar input SS(6) and the derivatives DD(1..5).
void Equations();

// The model as the program entry takes it.
velk::ModelDefinition Model();

}  // namespace eco
