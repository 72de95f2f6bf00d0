// The keys of the set-up menu's entries: the bar, the items of its boxes that
// are not set-up fields, and the rules between them. A key is what the menu
// gives back for a choice. The entry of a set-up field has the key of its
// row in the field table (field_table.hpp), which also names the box that
// shows it and its place there.
#pragma once

namespace velk {

enum class MenuKey : int {
  None = 0,  // no entry
  About = 1,
  File = 2,
  Load = 3,
  Save = 4,
  Execute = 5,
  Generator = 6,
  ReportFileItem = 13,
  DataFileItem = 14,
  Continuous = 15,
  Intlc = 26,
  Record = 27,
  EditRecordedVars = 30,
  StateEvent = 31,
  EditStateEvents = 34,
  Discrete = 35,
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
  // The entries of set-up fields: this plus the field's row number.
  FirstField = 200,
};

}  // namespace velk
