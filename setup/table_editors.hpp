// The one-row table editors over SimCommon's tables.
#pragma once

namespace velk {

void InitialValueTable();
void RecordedVarTable();
void StateEventTable();

}  // namespace velk
