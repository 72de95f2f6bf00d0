// The keys of the set-up menu's entries: the bar, the items of its boxes and
// the rules between them. A key is what the menu gives back for a choice and
// what the field table (field_table.hpp) names for the entry of a field.
#pragma once

namespace velk {

enum class MenuKey : int {
  None = 0,  // a field that no menu entry shows
  About = 1,
  File = 2,
  Load = 3,
  Save = 4,
  Execute = 5,
  Generator = 6,
  UserName = 7,
  ProjectTitle = 8,
  EchoInput = 9,
  PrintSummary = 10,
  RunSimulation = 11,
  Reinitialize = 12,
  ReportFileItem = 13,
  DataFileItem = 14,
  Continuous = 15,
  StartTime = 16,
  EndTime = 17,
  NextStep = 18,
  MinStep = 19,
  MaxStep = 20,
  RecordDelta = 21,
  AbsError = 22,
  RelError = 23,
  NumDD = 24,
  NumSS = 25,
  Intlc = 26,
  Record = 27,
  NumRecorded = 28,
  RecordAtEvents = 29,
  EditRecordedVars = 30,
  StateEvent = 31,
  NumStateEvents = 32,
  PrintStateRelease = 33,
  EditStateEvents = 34,
  Discrete = 35,
  NumAttributes = 36,
  PriorityRanking = 37,
  PrintDiscreteRelease = 38,
  Quit = 39,
  // The rules between groups of items; they cannot be chosen.
  FileRule1 = 101,
  FileRule2 = 102,
  GeneratorRule1 = 103,
  GeneratorRule2 = 104,
  ContinuousRule = 105,
  RecordRule = 106,
  StateEventRule = 107,
  DiscreteRule = 108,
};

}  // namespace velk
