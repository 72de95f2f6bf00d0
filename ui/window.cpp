#include "ui/window.hpp"

#include <algorithm>

namespace velk {

WindowOptions gWindowOptions;

std::string Centre(std::string_view text, int w) {
  if (static_cast<int>(text.size()) >= w) return std::string(text);
  const int left = (w - static_cast<int>(text.size())) / 2;
  std::string out(left, ' ');
  out += text;
  out.append(w - out.size(), ' ');
  return out;
}

Window::Window(int left, int top, int right, int bottom, std::string_view title, WindowColors colors,
               const FrameChars& frame, bool framed)
    : colors_(colors), frame_(frame) {
  Screen& scr = Screen::Get();
  const int inset = framed ? 1 : 0;
  innerLeft_ = left + inset;
  innerTop_ = top + inset;
  innerRight_ = right - inset;
  innerBottom_ = bottom - inset;
  const bool shadow = gWindowOptions.shadow;
  savedTop_ = std::max(top, 1);
  savedLeft_ = std::max(left, 1);
  savedBottom_ = std::min(bottom + (shadow ? 1 : 0), kScreenRows);
  savedRight_ = std::min(right + (shadow ? 2 : 0), kScreenCols);
  for (int r = savedTop_; r <= savedBottom_; ++r)
    for (int c = savedLeft_; c <= savedRight_; ++c) saved_.push_back(scr.At(r, c));

  if (gWindowOptions.explode && scr.Active()) {
    // Grow from the centre in a few steps.
    const int steps = 4;
    for (int k = 1; k < steps; ++k) {
      const int w = (right - left) * k / steps / 2, h = (bottom - top) * k / steps / 2;
      const int cx = (left + right) / 2, cy = (top + bottom) / 2;
      scr.Fill(cy - h, cx - w, cy + h, cx + w, ' ', colors.text);
      if (framed) DrawFrame(cx - w, cy - h, cx + w, cy + h, "");
      scr.Pause(gWindowOptions.explodeDelayMs);
    }
  }
  scr.Fill(top, left, bottom, right, ' ', colors.text);
  if (framed) DrawFrame(left, top, right, bottom, title);
  if (shadow) {
    for (int r = top + 1; r <= bottom + 1; ++r)
      for (int c = right + 1; c <= right + 2; ++c)
        if (scr.Inside(r, c)) scr.At(r, c).attr = gWindowOptions.shadowAttr;
    for (int c = left + 2; c <= right + 2; ++c)
      if (scr.Inside(bottom + 1, c)) scr.At(bottom + 1, c).attr = gWindowOptions.shadowAttr;
  }
}

void Window::DrawFrame(int left, int top, int right, int bottom, std::string_view title) {
  Screen& scr = Screen::Get();
  if (right <= left || bottom <= top) return;
  const auto put = [&](int r, int c, std::uint8_t ch) {
    if (scr.Inside(r, c)) scr.At(r, c) = Cell{ch, colors_.frame};
  };
  put(top, left, frame_[0]);
  put(bottom, left, frame_[1]);
  put(top, right, frame_[2]);
  put(bottom, right, frame_[3]);
  for (int c = left + 1; c < right; ++c) put(top, c, frame_[4]), put(bottom, c, frame_[4]);
  for (int r = top + 1; r < bottom; ++r) put(r, left, frame_[5]), put(r, right, frame_[5]);
  if (!title.empty()) {
    const int w = right - left - 1;
    const std::string_view t = title.substr(0, std::min<std::size_t>(title.size(), w));
    scr.Put(top, left + 1 + (w - static_cast<int>(t.size())) / 2, t, colors_.title);
  }
}

Window::~Window() {
  Screen& scr = Screen::Get();
  std::size_t k = 0;
  for (int r = savedTop_; r <= savedBottom_; ++r)
    for (int c = savedLeft_; c <= savedRight_; ++c) scr.At(r, c) = saved_[k++];
}

void Window::Write(int row, int col, std::string_view text, std::uint8_t attr) {
  Screen& scr = Screen::Get();
  int c = ScreenCol(col);
  const int r = ScreenRow(row);
  if (r < innerTop_ || r > innerBottom_) return;
  for (unsigned char ch : text) {
    if (c >= innerLeft_ && c <= innerRight_ && scr.Inside(r, c)) scr.At(r, c) = Cell{ch, attr};
    ++c;
  }
}

void Window::Clear() { Screen::Get().Fill(innerTop_, innerLeft_, innerBottom_, innerRight_, ' ', colors_.text); }

}  // namespace velk
