#include "executive/run_driver.hpp"

#include <cstdint>

#include "base/clock.hpp"
#include "base/cp437.hpp"
#include "base/interrupt.hpp"
#include "base/memory_budget.hpp"
#include "base/progress_tick.hpp"
#include "base/random.hpp"
#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "calendar/calendar_list.hpp"
#include "calendar/event_calendar.hpp"
#include "executive/control.hpp"
#include "process/process.hpp"
#include "reports/echo_report.hpp"
#include "reports/error_report.hpp"
#include "reports/statistics_report.hpp"
#include "reports/summary_report.hpp"
#include "sim/model_hooks.hpp"
#include "sim/run_state.hpp"
#include "sim/sim_common.hpp"
#include "sim/statistics.hpp"

namespace velk {

namespace {

void TraceLine(const char* mark) { Console << mark << Int(FreeMemory()) << kEol; }

}  // namespace

void SetProjectDefaults() {
  SimCommon& s = Sim;
  s = SimCommon{};  // every block back to zero bytes

  s.UserName = "---NAME---";
  s.ProjectTitle = "PROJECT/NO";
  s.EchoInput = s.RunSimulation = s.PrintSummary = s.Reinitialize = true;
  s.SecondaryPriority = SecondaryPriority::FIFO;
  const CivilDate today = CurrentClock().Today();
  s.ProjectDate = DayNumber(today.year, today.month, today.day);
  s.NumberOfRuns = 1;
  s.RunNumber = 1;
  s.PrintDiscreteRelease = true;
  s.NumSS = 0;
  s.NumDD = 0;
  s.NumEquations = 0;
  s.PrintStateRelease = true;
  s.NumStateEvents = 0;
  s.NumRecorded = 0;
  s.RecordAtEvents = true;
}

void PROJECTDEFAULTS() {
  SetProjectDefaults();
  // The names are held in CP437; the files on disk are named in UTF-8.
  if (!ReportFile.Create(Cp437ToUtf8(RprtFileName.str()))) ERRORREPORT(kErrReportFile);
  // The report goes to disk in blocks: the echo before the run, what the
  // run writes with each data line, the rest at the end of the run.
  ReportFile.GatherLines();
  if (!DataFile.Create(Cp437ToUtf8(DataFileName.str()))) ERRORREPORT(kErrDataFile);
}

void INITRUN() {
  SimCommon& s = Sim;
  s.StopFlag = false;
  s.StartTime = 0;
  s.EndTime = 1.0E20_r;
  s.WarmUp = 0;  // none, unless the model's InitHook or the set-up gives one
  s.NextEventTime = 1.0E20_r;
  s.LastTime = 0;
  s.NextStep = 0.05_r;
  s.TNOW = s.StartTime;
  s.NextSaveTime = 0;
  s.StepTaken = 0;
  s.Attributes.Fill(Real(0.0));
  s.SimultaneousEvents.Fill(nullptr);
  s.EventsExecuted = 0;
  s.nsim = 0;
  s.EventsScheduled = 0;
  if (!CalendarMade) {
    auto* calendar = new EventCalendar;
    calendar->Charge(kListBytes);
    if (CalendarIndexInUse()) calendar->EnableIndex();
    s.CalendarPtr = calendar;
    CalendarMade = true;
  } else {
    EventCalendar& c = *s.CalendarPtr;
    while (Node* n = c.First()) {
      c.Delete(n);
      delete n;
    }
  }
  s.RecordDelta = 1.0E20_r;
  s.StepSize = 1.0E20_r;
  s.MaxStep = s.RecordDelta;
  s.MinStep = 0.01_r * s.MaxStep;
  s.AbsError = 1.0E-5_r;
  s.RelError = 1.0E-5_r;
  for (auto* a : {&s.DD, &s.PrevDD, &s.SS, &s.PrevSS, &s.XX, &s.PrevXX}) a->Fill(Real(0.0));
  s.StateEventsExecuted = 0;
  // The model's own run state (resources, processes, named parameters)
  // starts afresh, then its statistics at the start time; its InitHook,
  // which follows, may give a time average the run's first value.
  RestartRunStates();
  RestartStatistics();
}

void RUNDRIVER() { DriveRuns(0); }

void DriveRuns(int onlyRun) {
  SimCommon& s = Sim;
  PROJECTDEFAULTS();
  TraceLine("A  ");
  if (onlyRun > 0) s.RunNumber = static_cast<std::int16_t>(onlyRun);
  for (bool firstPass = true; firstPass || static_cast<long>(s.RunNumber) <= static_cast<long>(s.NumberOfRuns);
       firstPass = false) {
    // Up to 32767 runs, each of which may write its reports without a run
    // loop of its own: the note of a signal is looked at before each.
    CheckInterrupt();
    StartRunStreams(s.RunNumber);  // this run's own substreams
    if (s.RunNumber == 1 || (firstPass && onlyRun > 0) || s.Reinitialize) {
      INITRUN();
      Call(Hooks.InitHook);
      s.NumEquations = static_cast<std::int16_t>(s.NumDD + s.NumSS);
    }
    TraceLine("B  ");
    Call(Hooks.MenuHook);
    if (s.RunNumber != StreamsRun()) StartRunStreams(s.RunNumber);  // the set-up renumbered the run
    Call(Hooks.PreRunHook);
    if (s.EchoInput) ECHOREPORT();
    ReportFile.Flush();
    ProgressTick();  // the new run's number, for a watcher of the runs
    if (s.RunSimulation) CONTROL();
    if (s.PrintSummary) {
      SUMMARYREPORT();
      STATISTICSREPORT();  // only when the model made statistics
    }
    Call(Hooks.RunEndHook);
    ReportFile.Flush();
    // RunNumber is a 16-bit count: the runs end at its largest value rather
    // than wrapping round to a negative run number and starting again.
    const bool last = s.RunNumber == INT16_MAX || onlyRun > 0;
    if (!last) s.RunNumber = static_cast<std::int16_t>(s.RunNumber + 1);
    TraceLine("C  ");
    if (last) break;
  }
  Console << "CalendarPtr -> $" << AddressText(s.CalendarPtr) << kEol;
  if (s.CalendarPtr != nullptr) s.CalendarPtr->Clear();
  EndProcesses();  // whatever still waited when the last run ended
  TraceLine("D  ");
  ReportFile.Close();
  DataFile.Close();
  TraceLine("E  ");
}

}  // namespace velk
