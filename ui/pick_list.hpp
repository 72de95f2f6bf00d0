// Pick lists: a framed list of names, one of which is chosen with Enter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/window.hpp"

namespace velk {

struct PickColors {
  std::uint8_t text = 0x17;
  std::uint8_t frame = 0x1E;
  std::uint8_t header = 0x6F;
  std::uint8_t highlight = 0x61;
};

// Shows items in a window with corners (left, top) and (right, bottom),
// opened as options say, the highlight on `current` (0-based). Returns the
// chosen index, or nothing when the list was left without Enter.
std::optional<int> PickFrom(const std::vector<std::string>& items, int left, int top, int right, int bottom,
                            int current, const PickColors& colors, const WindowOptions& options,
                            const std::string& header = "");

}  // namespace velk
