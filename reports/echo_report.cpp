/*
 * Writes the set-up of a run to the report file as a series of fixed-column sections. ECHOREPORT
 * sets the order and leaves out sections that have nothing to show, while the helpers read Sim and
 * format one section each. It closes by starting a new page with the process report's title, so it
 * has to run before anything that belongs under that title is written.
 */
#include "reports/echo_report.hpp"

#include <cmath>

#include "base/memory_budget.hpp"
#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "reports/recorded_data.hpp"
#include "reports/report_blocks.hpp"
#include "sim/model_hooks.hpp"
#include "sim/name_tables.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

void GeneralOptions(TextOut& out) {
  const SimCommon& s = Sim;
  const std::string b16 = Blanks(16);
  out << Blanks(10) << "GENERAL OPTIONS" << kEol;
  out << b16 << "LIST INPUT STATEMENTS:" << Blanks(15) << NoYesName(s.EchoInput) << kEol;
  out << b16 << "EXECUTE SIMULATION:   " << Blanks(15) << NoYesName(s.RunSimulation) << kEol;
  out << b16 << "PRINT SUMMARY REPORT: " << Blanks(15) << NoYesName(s.PrintSummary) << kEol;
  out << b16 << "SECONDARY CALENDAR PRIORITY:" << Blanks(9) << PriorityName(s.SecondaryPriority) << kEol;
  out << kEol;
}

// The widths keep the columns in line: label and blanks take 38 characters before a 3-wide count
// and 32 before a 16-wide number with six decimals, so the last digit of a count stands above the
// units digit of the numbers.
void ContinuousVariables(TextOut& out) {
  const SimCommon& s = Sim;
  const std::string b16 = Blanks(16);
  out << Blanks(10) << "CONTINUOUS VARIABLES" << kEol;
  out << b16 << "NUMBER OF DD EQUATIONS:" << Blanks(15) << Int(s.NumDD, 3) << kEol;
  out << b16 << "NUMBER OF SS EQUATIONS:" << Blanks(15) << Int(s.NumSS, 3) << kEol;
  out << b16 << "TIME BETWEEN SAVE POINTS:" << Blanks(7) << Fix(s.RecordDelta, 16, 6) << kEol;
  out << b16 << "MAXIMUM STEP SIZE:" << Blanks(14) << Fix(s.MaxStep, 16, 6) << kEol;
  out << b16 << "MINIMUM STEP SIZE:" << Blanks(14) << Fix(s.MinStep, 16, 6) << kEol;
  out << b16 << "ABSOLUTE ERROR LIMIT:" << Blanks(11) << Fix(s.AbsError, 16, 6) << kEol;
  out << b16 << "RELATIVE ERROR LIMIT:" << Blanks(11) << Fix(s.RelError, 16, 6) << kEol;
  out << kEol;
}

void StateEvents(TextOut& out) {
  const SimCommon& s = Sim;
  const std::string b16 = Blanks(16);
  out << Blanks(10) << "STATE EVENTS" << kEol;
  out << b16 << "         EVENT   CROSSING   DIRECTION     THRESHOLD VALUE   TOLERANCE" << kEol;
  out << b16 << "NUMBER   CODE    VARIABLE   OF CROSSING   OR VARIABLE       OF CROSSING" << kEol;
  out << b16 << "------   -----   --------   -----------   ---------------   -----------" << kEol;
  for (int i = 1; i <= s.NumStateEvents; ++i) {
    const StateEventSpec& e = s.StateEvents(i);
    out << Blanks(17) << Int(i, 5) << Blanks(3) << Int(e.EventCode, 5) << Blanks(3) << KindName(e.VarKind) << "("
        << Int(e.VarIndex, 3) << ")" << Blanks(8) << DirectionName(e.Direction) << Blanks(7);
    // The kind decides which reading of the threshold is valid: a number for a constant, otherwise
    // the index of a variable.
    if (e.ThresholdKind == ThresholdKind::Constant)
      out << "C= " << Fix(e.ThresholdValue(), 12, 4) << Blanks(2);
    else
      out << KindName(e.ThresholdKind) << "(" << Int(e.ThresholdIndex(), 3) << ")" << Blanks(9);
    // Printed as stored: a tolerance of 0 shows as 0.0000, although CHECKTHRESHOLDS then applies
    // its default band.
    out << Fix(e.Tolerance, 12, 4) << kEol;
  }
}

void RecordedVariables(TextOut& out) {
  const SimCommon& s = Sim;
  const std::string b16 = Blanks(16);
  out << kEol << kEol;
  out << Blanks(10) << "RECORDED VARIABLES" << kEol << kEol;
  out << b16 << "RECORDED VARIABLES SAVED TO FILE: [" << DataFileName << "]" << kEol;
  out << b16 << "NUMBER    RECORDED VARIABLE    IDENTIFIER         INITIAL VALUE" << kEol;
  out << b16 << "------    -----------------    ---------------    -------------" << kEol;
  // Row 1 is always the time and has no table entry read for it, so the loop starts at 2; with
  // NumRecorded at 1 this is the only row.
  out << b16 << "    1           TNEXT          TIME              " << Fix(s.TNOW, 14, 5) << kEol;
  for (int i = 2; i <= s.NumRecorded; ++i) {
    const RecordedVarSpec& r = s.RecordedVars(i);
    out << b16 << Int(i, 5) << Blanks(10) << KindName(r.VarKind) << "(" << Int(r.VarIndex, 3) << ")         "
        << PadRight(r.Title, 15) << Blanks(3) << Fix(RecordedValue(r), 14, 5) << kEol;
  }
}

}  // namespace

// Takes 95 percent of the whole entries that fit, counting 12 bytes per attribute plus 24. The
// integer division drops any partial entry first: 100000 bytes with 4 attributes gives 100000 / 72
// = 1388, then 1318.6, rounded to 1319. With no attributes the divisor is still 24.
long CalendarEntryEstimate(std::uint32_t freeBytes, int numAttributes) {
  const auto divisor = static_cast<std::uint16_t>(12 * numAttributes + 24);
  const double product = Real(0.95_r * static_cast<double>(freeBytes / divisor));
  return static_cast<long>(std::round(product));
}

void ECHOREPORT() {
  const SimCommon& s = Sim;
  TextOut& out = ReportFile;
  const std::string b10 = Blanks(10), b16 = Blanks(16);
  out << kEol << kEol;
  TitleBlock(out, "    V E L K   E C H O   R E P O R T");
  out << b10 << "SIMULATION PROJECT: " << PadRight(s.ProjectTitle, 23) << "BY: " << s.UserName << kEol;
  out << b10 << "DATE " << DateMMDDYY(s.ProjectDate) << Blanks(30) << "RUN NUMBER:" << Int(s.RunNumber) << kEol
      << kEol;
  GeneralOptions(out);
  // State events are listed only when there are equations too, so a run with none shows neither
  // section, whatever NumStateEvents says.
  if (s.NumEquations > 0) {
    ContinuousVariables(out);
    if (s.NumStateEvents > 0) StateEvents(out);
  }
  if (s.NumRecorded > 0) RecordedVariables(out);

  out << kEol << kEol;
  out << b10 << "INITIALIZATION OPTIONS" << kEol;
  out << b16 << "BEGINNING TIME OF SIMULATION:   " << Fix(s.StartTime, 16, 6) << kEol;
  out << b16 << "ENDING TIME OF SIMULATION:      " << Fix(s.EndTime, 16, 6) << kEol << kEol << kEol;

  // Read once so that the estimate below is worked out from the same figure that is printed.
  const std::uint32_t freeBytes = FreeMemory();
  out << b10 << "CALENDAR STORAGE ALLOCATION" << kEol;
  out << b16 << "MEMORY AVAILABLE TO CALENDAR:     " << Int(freeBytes, 7) << kEol;
  out << b16 << "ESTIMATED MAX CALENDAR ENTRIES:   " << Int(CalendarEntryEstimate(freeBytes, s.NumAttributes), 7)
      << kEol;

  out << kEol << kEol << b10
      << (s.RunSimulation ? "EXECUTION WILL BE ATTEMPTED" : "EXECUTION WILL NOT BE ATTEMPTED") << kEol;
  // Called before the form feed, so lines the model adds to the report here still belong to the
  // echo report.
  Call(Hooks.EchoHook);

  out << kFormFeed << kEol << kEol;
  TitleBlock(out, "V E L K   P R O C E S S   R E P O R T");
}

}  // namespace velk
