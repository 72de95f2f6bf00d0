/*
 * Throws a RunTimeError whose text gives the index and its bounds, as in "index 7 outside
 * Q(1..5)".
 */
#include "base/runtime_error.hpp"

#include <string>

namespace velk {

void RangeError(const char* name, long index, long low, long high) {
  throw RunTimeError("index " + std::to_string(index) + " outside " + name + "(" + std::to_string(low) + ".." +
                     std::to_string(high) + ")");
}

}  // namespace velk
