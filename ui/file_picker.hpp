// The file picker: a file name, or a mask with the wildcards * and ?, gives
// a file, or tells why it gives none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/pick_list.hpp"

namespace velk {

// How a pick ended. The values are those of the picker's status codes; 4
// and 5 (no room for the list) do not arise here.
enum class PickStatus {
  kChosen = 0,   // a file chosen, or none (an empty name) when the list was left with Esc
  kNoPath = 1,   // the path does not exist
  kNoMatch = 2,  // nothing matches the mask
  kNewName = 3,  // a new file name in an existing directory
};

struct FilePick {
  std::string name;
  PickStatus status = PickStatus::kChosen;
};

FilePick PickFile(const std::string& mask, int left, int top, int columns, const PickColors& colors,
                  std::uint8_t shadowAttr);

// Whether a name matches a mask, letters without regard to case.
bool MaskMatches(const std::string& mask, const std::string& name);
bool HasWildcards(const std::string& text);

}  // namespace velk
