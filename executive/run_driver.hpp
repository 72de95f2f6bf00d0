// The run driver: project defaults, run initialisation and the runs loop.
#pragma once

namespace velk {

// Clears the eight blocks, sets the project defaults and creates the report
// and recorded-data files (processor error 8 or 9 when one cannot be made).
void PROJECTDEFAULTS();
// The field values of the project defaults alone, without the files.
void SetProjectDefaults();
// Sets the run-time fields for a fresh run, empties the calendar (creating it
// on the first call) and restarts the model's statistics.
void INITRUN();
// Makes the runs, then writes the calendar's address, destroys its entries
// and closes the files.
void RUNDRIVER();
// The same with onlyRun > 0: run onlyRun alone, numbered, seeded and
// initialised as that run of a multi-run set-up is (its set-up step,
// MenuHook, keeps that number).
void DriveRuns(int onlyRun);

}  // namespace velk
