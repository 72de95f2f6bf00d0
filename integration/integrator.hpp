// The variable-step Runge-Kutta-Fehlberg 4(5) integrator.
#pragma once

namespace velk {

// Advances SS(1..NumDD) by one step of StepSize from LastTime, PrevSS and
// PrevDD; see integrator.cpp for the rules of acceptance and step proposal.
void INTEGRATE();

// The local-error lines of one run: the first kLocalErrorLines are written,
// then one line says that further ones are only counted, and at the end of
// the run one line gives their number. CONTROL calls these at the start and
// at the end of a run.
inline constexpr long kLocalErrorLines = 100;
void StartLocalErrorCount();
void WriteLocalErrorCount();

}  // namespace velk
