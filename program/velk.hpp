// VELK 5.01: what a model program needs, in one header.
//
//   Sim, TNOW, SS(i), DD(i), XX(i), Attributes(i), Real and the _r literal:
//     the simulation data (every field of the set-up and of the run);
//   SCHEDUL, NEXTEVENTS, SORT, REMOVE: the event calendar;
//   RECORDDATA, DUMPCALENDAR: a data line or a calendar dump of the model's
//     own choosing;
//   ReportFile, Console, Int, Fix, Sci, Blanks: the model's own report and
//     console lines;
//   ERRORREPORT: a processor error raised by the model;
//   Stream(k): the numbered random-number streams and their distributions;
//   Tally, TimeAverage: statistics of the run, written after the summary;
//   Resource, Process, Start, Hold, WaitFor: resources that keep their own
//     statistics, and processes (coroutines) that use them;
//   Parameter: a named model value in an XX slot, with its default (--set NAME=VALUE);
//   ModelDefinition, RunProgram: the program itself;
//   VELK_EQUATIONS: the model's equations built for two instruction sets.
#pragma once

#include "base/loop_build.hpp"
#include "base/random.hpp"
#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "calendar/event_calendar.hpp"
#include "process/process.hpp"
#include "process/resource.hpp"
#include "program/program_entry.hpp"
#include "reports/calendar_dump.hpp"
#include "reports/recorded_data.hpp"
#include "sim/model_hooks.hpp"
#include "sim/parameter.hpp"
#include "sim/processor_error.hpp"
#include "sim/sim_common.hpp"
#include "sim/statistics.hpp"
