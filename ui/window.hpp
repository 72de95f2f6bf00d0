// Framed windows with titles and shadows. Opening a window saves what lies
// beneath it (shadow included); closing the top window restores it. Rows and
// columns inside a window count from 1 at its first inner cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/frame.hpp"
#include "ui/screen.hpp"

namespace velk {

// The defaults are the colours of the prompt windows, the table editors and
// the About box.
struct WindowColors {
  std::uint8_t text = 0x1B;
  std::uint8_t frame = 0x14;
  std::uint8_t title = 0x4F;
};

// How a window opens, given to it when it is opened.
struct WindowOptions {
  bool explode = false;  // open with the exploding effect
  int explodeDelayMs = 10;
  bool shadow = false;
  std::uint8_t shadowAttr = 0x08;
  bool framed = true;  // false: no frame, the inner part reaches the corners
  FrameChars frame = kSingleFrame;
};

// Prompt windows, pick lists, the table editors and the About box explode
// open and cast a shadow.
inline constexpr WindowOptions kPopUpWindow{.explode = true, .shadow = true};

class Window {
 public:
  // Opens a window with its frame on the given screen corners (1-based,
  // inclusive).
  Window(int left, int top, int right, int bottom, std::string_view title, WindowColors colors,
         const WindowOptions& options = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Writes text at an inner (row, col) in attr, or in the window's colours.
  void Write(int row, int col, std::string_view text, std::uint8_t attr);
  void Write(int row, int col, std::string_view text) { Write(row, col, text, colors_.text); }
  void Clear();
  // Shows label at an inner (row, col) in attr, the cursor hidden on it, and
  // waits for a key: a window that any key closes.
  void WaitForKey(int row, int col, std::string_view label, std::uint8_t attr);
  // Screen coordinates of an inner cell.
  int ScreenRow(int row) const { return innerTop_ + row - 1; }
  int ScreenCol(int col) const { return innerLeft_ + col - 1; }
  int InnerWidth() const { return innerRight_ - innerLeft_ + 1; }
  int InnerHeight() const { return innerBottom_ - innerTop_ + 1; }
  const WindowColors& colors() const { return colors_; }

 private:
  void DrawFramed(int left, int top, int right, int bottom, std::string_view title);
  int innerLeft_, innerTop_, innerRight_, innerBottom_;
  WindowColors colors_;
  FrameChars frame_;
  // What lay beneath the window and its shadow.
  SavedArea beneath_;
};

// Centres text in width w.
std::string Centre(std::string_view text, int w);

}  // namespace velk
