// The echo report: the run's set-up, written before the run executes.
#pragma once

namespace velk {

void ECHOREPORT();

}  // namespace velk
