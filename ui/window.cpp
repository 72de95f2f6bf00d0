/*
 * Draws text windows straight into the Screen grid and lays out their contents. The constructor
 * saves the cells beneath, shadow included, before it draws, and the destructor puts them back.
 * Overlapping windows must therefore be closed in the reverse order of opening. Finished contents
 * appear on the terminal when the grid is next refreshed, as ReadKey does.
 */
#include "ui/window.hpp"

#include <algorithm>

namespace velk {

// An odd blank goes to the right: "abc" in 6 columns gets one before and two after. Text too long
// is returned uncut.
std::string Centre(std::string_view text, int w) {
  if (static_cast<int>(text.size()) >= w) return std::string(text);
  const int left = (w - static_cast<int>(text.size())) / 2;
  std::string out(left, ' ');
  out += text;
  out.append(w - out.size(), ' ');
  return out;
}

Window::Window(int left, int top, int right, int bottom, std::string_view title, WindowColors colors,
               const WindowOptions& options)
    : innerLeft_(left + (options.framed ? 1 : 0)),
      innerTop_(top + (options.framed ? 1 : 0)),
      innerRight_(right - (options.framed ? 1 : 0)),
      innerBottom_(bottom - (options.framed ? 1 : 0)),
      colors_(colors),
      frame_(options.frame),
      beneath_(top, left, bottom + (options.shadow ? 1 : 0), right + (options.shadow ? 2 : 0)) {
  Screen& scr = Screen::Get();
  if (options.explode && scr.Active()) {
    // Grow from the centre in a few steps.
    const int steps = 4;
    for (int k = 1; k < steps; ++k) {
      // Half sizes: a window from column 5 to 76 reaches 8, 17, then 26 columns to each side of
      // the centre.
      const int w = (right - left) * k / steps / 2, h = (bottom - top) * k / steps / 2;
      const int cx = (left + right) / 2, cy = (top + bottom) / 2;
      scr.Fill(cy - h, cx - w, cy + h, cx + w, ' ', colors.text);
      if (options.framed) DrawFramed(cx - w, cy - h, cx + w, cy + h, "");
      scr.Pause(options.explodeDelayMs);
    }
  }
  scr.Fill(top, left, bottom, right, ' ', colors.text);
  if (options.framed) DrawFramed(left, top, right, bottom, title);
  if (options.shadow) DrawShadow(left, top, right, bottom, options.shadowAttr);
}

void Window::DrawFramed(int left, int top, int right, int bottom, std::string_view title) {
  if (right <= left || bottom <= top) return;
  DrawFrame(left, top, right, bottom, frame_, colors_.frame);
  if (!title.empty()) {
    const int w = right - left - 1;
    const std::string_view t = title.substr(0, std::min<std::size_t>(title.size(), w));
    Screen::Get().Put(top, left + 1 + (w - static_cast<int>(t.size())) / 2, t, colors_.title);
  }
}

Window::~Window() { beneath_.Restore(); }

void Window::Write(int row, int col, std::string_view text, std::uint8_t attr) {
  Screen& scr = Screen::Get();
  int c = ScreenCol(col);
  const int r = ScreenRow(row);
  if (r < innerTop_ || r > innerBottom_) return;
  for (unsigned char ch : text) {
    if (c >= innerLeft_ && c <= innerRight_ && scr.Inside(r, c)) scr.At(r, c) = Cell{ch, attr};
    // Counts clipped characters too, so the visible rest keeps its columns.
    ++c;
  }
}

void Window::Clear() { Screen::Get().Fill(innerTop_, innerLeft_, innerBottom_, innerRight_, ' ', colors_.text); }

// Any key will do, and it is not passed on to the caller.
void Window::WaitForKey(int row, int col, std::string_view label, std::uint8_t attr) {
  Write(row, col, label, attr);
  Screen& scr = Screen::Get();
  scr.SetCursor(ScreenRow(row), ScreenCol(col), false);
  scr.ReadKey();
}

}  // namespace velk
