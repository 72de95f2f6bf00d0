/*
 * Defines the storage for the globals that the header declares, with the starting names of the
 * three files.
 */
#include "sim/sim_common.hpp"

#include "base/memory_budget.hpp"
#include "base/text_file.hpp"

namespace velk {

SimCommon Sim;

PString<79> CfgFileName{"*.CFG"};
PString<79> RprtFileName{"VELK.RPT"};
PString<79> DataFileName{"VELK.DAT"};
bool CalendarMade = false;
TextFile ReportFile{"report"};
TextFile DataFile{"recorded-data"};

}  // namespace velk
