/*
 * Looks names up in the header's constant tables and joins the same tables into message text, so
 * checks and messages follow one list.
 */
#include "results/results_columns.hpp"

#include <algorithm>

namespace velk {

namespace {

template <std::size_t N>
bool In(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// lastSeparator goes before the final name only, as in "tally, time-average or recorded"; a single
// name gets no separator and an empty range gives an empty string.
std::string Joined(const std::string_view* first, const std::string_view* last, std::string_view lastSeparator) {
  std::string out;
  for (const std::string_view* at = first; at != last; ++at) {
    if (at != first) out += at + 1 == last ? lastSeparator : std::string_view(", ");
    out += *at;
  }
  return out;
}

}  // namespace

bool IsResultsColumn(std::string_view name) { return In(kResultsLeading, name) || In(kResultsTrailing, name); }

std::string ResultsColumnOrder() {
  // Places 0 to 7 (kind to time) are listed as required, 8 to 10 as optional.
  const std::string_view* trailing = kResultsTrailing.data();
  return Joined(kResultsLeading.begin(), kResultsLeading.end(), ", ") + ", the set fields, then " +
         Joined(trailing, trailing + kResultsTrailingBefore, ", ") + " (and " +
         Joined(trailing + kResultsTrailingBefore, trailing + kResultsTrailing.size(), ", ") +
         " after it, where a file has them)";
}

std::optional<ResultKind> ResultKindOf(std::string_view name) {
  const auto at = std::find(kResultKindNames.begin(), kResultKindNames.end(), name);
  if (at == kResultKindNames.end()) return std::nullopt;
  // The place found is the enumerator's value ("recorded" at 2 is kRecorded), so the names must
  // keep the enum's order.
  return static_cast<ResultKind>(at - kResultKindNames.begin());
}

std::string ResultKindList() { return Joined(kResultKindNames.begin(), kResultKindNames.end(), " or "); }

bool IsRunControlField(std::string_view name) { return In(kRunControlFields, name); }

}  // namespace velk
