// The framework's version, and fixed texts joined at compile time so that
// the texts that show the version are built from it.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace velk {

inline constexpr std::string_view kVersion = "5.01";

// The characters of Parts one after another.
template <const std::string_view&... Parts>
inline constexpr auto kJoinedChars = [] {
  std::array<char, (Parts.size() + ...)> out{};
  auto at = out.begin();
  ((at = std::copy(Parts.begin(), Parts.end(), at)), ...);
  return out;
}();

// Parts joined into one text, at compile time.
template <const std::string_view&... Parts>
inline constexpr std::string_view kJoined{kJoinedChars<Parts...>.data(), kJoinedChars<Parts...>.size()};

}  // namespace velk
