#include "setup/table_editors.hpp"

namespace velk {

// The editors come with the entry screens.
void InitialValueTable() {}
void RecordedVarTable() {}
void StateEventTable() {}

}  // namespace velk
