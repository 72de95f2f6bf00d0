// Frames and shadows: the box lines drawn around a window or a menu box, and
// the shadow one casts to its right and below it.
#pragma once

#include <array>
#include <cstdint>

namespace velk {

// Upper-left, lower-left, upper-right, lower-right, horizontal, vertical.
using FrameChars = std::array<std::uint8_t, 6>;
inline constexpr FrameChars kSingleFrame{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};
inline constexpr FrameChars kDoubleFrame{0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};

// Draws a frame with its corners on the given screen cells (1-based,
// inclusive) in attr; cells off the screen are skipped, and a box without
// room inside its corners gets no frame.
void DrawFrame(int left, int top, int right, int bottom, const FrameChars& frame, std::uint8_t attr);

// Gives the cells of the shadow of a box with those corners attribute attr,
// keeping their characters: two columns to the right of the box from its
// second row down, and the row below it from its third column on.
void DrawShadow(int left, int top, int right, int bottom, std::uint8_t attr);

}  // namespace velk
