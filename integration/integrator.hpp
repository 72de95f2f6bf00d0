// The variable-step Runge-Kutta-Fehlberg 4(5) integrator.
#pragma once

namespace velk {

// Advances SS(1..NumDD) by one step of StepSize from LastTime, PrevSS and
// PrevDD; see integrator.cpp for the rules of acceptance and step proposal.
void INTEGRATE();

}  // namespace velk
