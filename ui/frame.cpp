/*
 * Draws box outlines and shadows into the screen's cell buffer, so nothing shows until the screen
 * is next refreshed. Bounds are tested cell by cell, which lets a box hang over an edge.
 */
#include "ui/frame.hpp"

#include "ui/screen.hpp"

namespace velk {

void DrawFrame(int left, int top, int right, int bottom, const FrameChars& frame, std::uint8_t attr) {
  Screen& scr = Screen::Get();
  if (right <= left || bottom <= top) return;
  const auto put = [&](int r, int c, std::uint8_t ch) {
    if (scr.Inside(r, c)) scr.At(r, c) = Cell{ch, attr};
  };
  put(top, left, frame[0]);
  put(bottom, left, frame[1]);
  put(top, right, frame[2]);
  put(bottom, right, frame[3]);
  for (int c = left + 1; c < right; ++c) put(top, c, frame[4]), put(bottom, c, frame[4]);
  for (int r = top + 1; r < bottom; ++r) put(r, left, frame[5]), put(r, right, frame[5]);
}

void DrawShadow(int left, int top, int right, int bottom, std::uint8_t attr) {
  Screen& scr = Screen::Get();
  // For a box with columns 5 to 10 and rows 2 to 4 this covers columns 11 and 12 on rows 3 to 5.
  for (int r = top + 1; r <= bottom + 1; ++r)
    for (int c = right + 1; c <= right + 2; ++c)
      if (scr.Inside(r, c)) scr.At(r, c).attr = attr;
  for (int c = left + 2; c <= right + 2; ++c)
    if (scr.Inside(bottom + 1, c)) scr.At(bottom + 1, c).attr = attr;
}

}  // namespace velk
