/*
 * Holds the simulation state shared by the program, its output files and their names, and puts
 * them all back to their starting values.
 */
#include "executive/sim_common.hpp"

#include "executive/calendar_list.hpp"
#include "executive/memory_budget.hpp"
#include "executive/text_file.hpp"

namespace velk {

SimCommon Sim;

PString<79> CfgFileName{"*.CFG"};
PString<79> RprtFileName{"VELK.RPT"};
PString<79> DataFileName{"VELK.DAT"};
bool CalendarMade = false;
TextFile ReportFile{"report"};
TextFile DataFile{"recorded-data"};

void ResetSimCommon() {
  // This must come before Heap.Reset: the calendar's destructor gives back its charge, which would
  // otherwise be subtracted from a count already cleared.
  delete Sim.CalendarPtr;
  Sim = SimCommon{};
  CalendarMade = false;
  Heap.Reset();
  CfgFileName = "*.CFG";
  RprtFileName = "VELK.RPT";
  DataFileName = "VELK.DAT";
  ReportFile.CloseQuietly();
  DataFile.CloseQuietly();
}

void RangeError(const char* name, long index, long low, long high) {
  throw RunTimeError("index " + std::to_string(index) + " outside " + name + "(" + std::to_string(low) + ".." +
                     std::to_string(high) + ")");
}

}  // namespace velk
