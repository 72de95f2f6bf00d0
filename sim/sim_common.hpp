// SimCommon: the one global store of simulation data. The set-up, the state
// of the executive, the integrator and the calendar, and the counters all
// live here, read and written by name. The persistent part is eight blocks
// whose byte images (block_layout.hpp) are the configuration file's format.
#pragma once

#include <array>
#include <cstdint>

#include "base/bounded.hpp"
#include "base/real48.hpp"
#include "sim/run_files.hpp"

namespace velk {

class EventCalendar;
class CalendarEntry;

constexpr int kMaxEquations = 100;
constexpr int kMaxAttributes = 100;
constexpr int kMaxStateEvents = 100;
constexpr int kMaxRecorded = 50;
constexpr int kMaxSimultaneous = 100;

// The codes of the coded set-up bytes, each an enumeration in a namespace of
// the field's name, so that a model writes Sim.RecordedVars(2).VarKind =
// VarKind::SS. The fields keep their byte: a loaded image may hold any value,
// and the code that reads a field decides what an unnamed one does.
namespace VarKind {
enum Code : std::uint8_t { DD = 0, SS = 1, XX = 2 };
}
namespace Direction {
enum Code : std::uint8_t { Either = 0, Falling = 1, Rising = 2 };
}
namespace ThresholdKind {
enum Code : std::uint8_t { DD = 0, SS = 1, XX = 2, Constant = 3 };
}
namespace SecondaryPriority {
enum Code : std::uint8_t { FIFO = 0, LIFO = 1, LEF = 2, HEF = 3 };
}

// A state-event definition (19 bytes in an image).
struct StateEventSpec {
  std::int16_t EventCode = 0;
  std::uint8_t VarKind = VarKind::DD;
  std::uint16_t VarIndex = 0;   // 1..100
  std::uint8_t Direction = Direction::Either;
  std::uint8_t ThresholdKind = ThresholdKind::DD;
  Real Tolerance;               // 0 means 1.0E-6
  // The last six bytes are either the constant threshold (Constant) or, in
  // their first two bytes, the index of the threshold variable. They are
  // kept as bytes so that either reading sees what the other wrote.
  Real48Bytes Threshold{};

  double ThresholdValue() const { return DecodeReal48(Threshold); }
  void SetThresholdValue(double v) { Threshold = EncodeReal48(v); }
  std::uint16_t ThresholdIndex() const { return std::uint16_t(Threshold[0] | (Threshold[1] << 8)); }
  void SetThresholdIndex(std::uint16_t i) {
    Threshold[0] = std::uint8_t(i & 0xFF);
    Threshold[1] = std::uint8_t(i >> 8);
  }
};

// A recorded-variable definition (19 bytes in an image).
struct RecordedVarSpec {
  std::uint8_t VarKind = VarKind::DD;
  std::uint16_t VarIndex = 0;  // 1..100
  PString<15> Title;
};

struct SimCommon {
  // Block 1: run counters.
  std::uint16_t DumpEntryCount = 0;
  std::int16_t RunNumber = 0;
  std::uint16_t NumberOfRuns = 0;

  // Block 2: project identity and switches.
  PString<15> UserName;
  PString<15> ProjectTitle;
  bool EchoInput = false;
  bool RunSimulation = false;
  bool PrintSummary = false;
  bool Reinitialize = false;
  std::int32_t ProjectDate = 0;  // days since 1 January 1600
  std::uint8_t SecondaryPriority = SecondaryPriority::FIFO;
  bool StopFlag = false;

  // Block 3: simulated time.
  Real StartTime, EndTime, NextStep, LastTime, TNOW, NextEventTime, NextSaveTime, StepTaken;

  // Block 4: discrete-event data (only NumAttributes is stored).
  std::uint16_t NumAttributes = 0;
  Array1<Real, kMaxAttributes> Attributes{"Attributes"};
  std::int32_t EventsExecuted = 0;  // wider than 16 bits: long runs release more events
  std::int16_t nsim = 0;
  std::int32_t EventsScheduled = 0;
  Array1<CalendarEntry*, kMaxSimultaneous> SimultaneousEvents{"SimultaneousEvents"};
  EventCalendar* CalendarPtr = nullptr;

  // Block 5: integration controls.
  Real RecordDelta, MaxStep, MinStep, StepSize;
  std::int16_t NumDD = 0;
  std::int16_t NumSS = 0;
  std::int16_t NumEquations = 0;
  Real AbsError, RelError;
  bool PrintDiscreteRelease = false;

  // Block 6: continuous variables.
  Array1<Real, kMaxEquations> DD{"DD"};
  Array1<Real, kMaxEquations> PrevDD{"PrevDD"};
  Array1<Real, kMaxEquations> SS{"SS"};
  Array1<Real, kMaxEquations> PrevSS{"PrevSS"};
  Array1<Real, kMaxEquations> XX{"XX"};
  Array1<Real, kMaxEquations> PrevXX{"PrevXX"};

  // Block 7: state-event table.
  Array1<StateEventSpec, kMaxStateEvents> StateEvents{"StateEvents"};
  std::int16_t NumStateEvents = 0;
  bool PrintStateRelease = false;
  std::int16_t StateEventsExecuted = 0;

  // Block 8: recording table.
  std::int16_t NumRecorded = 0;
  bool RecordAtEvents = false;
  Array1<RecordedVarSpec, kMaxRecorded> RecordedVars{"RecordedVars"};

  // Settings that no block holds, so that a configuration file keeps its
  // layout: the set-up (--set, the model's InitHook) gives them for each run.
  // The warm-up time: every statistic forgets what it collected when the
  // run's clock gets there, after the events due then (the executive's
  // loop, executive/control.cpp, says how); 0 for none.
  Real WarmUp;
};

// The one instance.
extern SimCommon Sim;

// Whether the run initialisation has made the calendar (the calendar's own
// reset puts it back); outside the blocks, not stored.
extern bool CalendarMade;

// Back as at program start: every block zero bytes, the globals outside the
// blocks at their initial values, the file names the defaults and the files
// closed. The calendar is destroyed first, by its own reset (ResetCalendar),
// since SimCommon only points to it.
void ResetSimCommon();

// Shared name tables.
inline constexpr std::array<const char*, 4> KindNames{"DD", "SS", "XX", "C="};
inline constexpr std::array<const char*, 3> DirectionNames{"+/-", " - ", " + "};
inline constexpr std::array<const char*, 4> PriorityNames{"FIFO", "LIFO", "LEF ", "HEF "};
inline constexpr std::array<const char*, 2> NoYesNames{"NO ", "YES"};

// Names for the model's own code: TNOW, SS(i), DD(i), XX(i) and the rest.
inline Real& TNOW = Sim.TNOW;
inline Array1<Real, kMaxEquations>& SS = Sim.SS;
inline Array1<Real, kMaxEquations>& DD = Sim.DD;
inline Array1<Real, kMaxEquations>& XX = Sim.XX;
inline Array1<Real, kMaxAttributes>& Attributes = Sim.Attributes;

}  // namespace velk
