// Checked look-ups in the shared name tables: a code outside its table stops
// the program with a run-time error instead of reading past the table.
#pragma once

#include "sim/sim_common.hpp"

namespace velk {

template <std::size_t N>
const char* NameIn(const std::array<const char*, N>& table, const char* tableName, long code) {
  if (code < 0 || code >= static_cast<long>(N)) RangeError(tableName, code, 0, static_cast<long>(N) - 1);
  return table[code];
}

inline const char* KindName(long code) { return NameIn(KindNames, "KindNames", code); }
inline const char* DirectionName(long code) { return NameIn(DirectionNames, "DirectionNames", code); }
inline const char* PriorityName(long code) { return NameIn(PriorityNames, "PriorityNames", code); }
inline const char* NoYesName(bool v) { return NoYesNames[v ? 1 : 0]; }

}  // namespace velk
