// The file picker: a file name, or a mask with the wildcards * and ?, gives
// a file. Statuses: 0 a file chosen, 3 a new file name in an existing
// directory, 1 a path that does not exist, 2 nothing matches; 4 and 5 (no
// room for the list) do not arise here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/pick_list.hpp"

namespace velk {

struct FilePick {
  std::string name;
  int status = 0;
};

FilePick PickFile(const std::string& mask, int left, int top, int columns, const PickColors& colors,
                  std::uint8_t shadowAttr);

// Whether a name matches a mask, letters without regard to case.
bool MaskMatches(const std::string& mask, const std::string& name);
bool HasWildcards(const std::string& text);

}  // namespace velk
