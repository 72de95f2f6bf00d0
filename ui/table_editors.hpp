// The one-row table editors over SimCommon's tables.
#pragma once

#include <string>

#include "sim/sim_common.hpp"

namespace velk {

void InitialValueTable();
void RecordedVarTable();
void StateEventTable();

// The texts the state-event editor shows for a row's tolerance and threshold.
std::string ToleranceText(double tolerance);
std::string ThresholdText(const StateEventSpec& e);

}  // namespace velk
