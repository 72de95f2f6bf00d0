// Framed windows with titles and shadows. Opening a window saves what lies
// beneath it (shadow included); closing the top window restores it. Rows and
// columns inside a window count from 1 at its first inner cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/screen.hpp"

namespace velk {

// Upper-left, lower-left, upper-right, lower-right, horizontal, vertical.
using FrameChars = std::array<std::uint8_t, 6>;
inline constexpr FrameChars kSingleFrame{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};
inline constexpr FrameChars kDoubleFrame{0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};

struct WindowColors {
  std::uint8_t text = 0x1B;
  std::uint8_t frame = 0x14;
  std::uint8_t title = 0x4F;
};

// The options in force for the next window opened.
struct WindowOptions {
  bool explode = false;  // open with the exploding effect
  int explodeDelayMs = 10;
  bool shadow = false;
  std::uint8_t shadowAttr = 0x08;
};
extern WindowOptions gWindowOptions;
// Puts the options back as at program start.
inline void ResetWindowOptions() { gWindowOptions = WindowOptions{}; }

class Window {
 public:
  // Opens a window with its frame on the given screen corners (1-based,
  // inclusive). The frame is drawn unless framed is false.
  Window(int left, int top, int right, int bottom, std::string_view title, WindowColors colors,
         const FrameChars& frame = kSingleFrame, bool framed = true);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Writes text at an inner (row, col) in attr, or in the window's colours.
  void Write(int row, int col, std::string_view text, std::uint8_t attr);
  void Write(int row, int col, std::string_view text) { Write(row, col, text, colors_.text); }
  void Clear();
  // Screen coordinates of an inner cell.
  int ScreenRow(int row) const { return innerTop_ + row - 1; }
  int ScreenCol(int col) const { return innerLeft_ + col - 1; }
  int InnerWidth() const { return innerRight_ - innerLeft_ + 1; }
  int InnerHeight() const { return innerBottom_ - innerTop_ + 1; }
  const WindowColors& colors() const { return colors_; }

 private:
  void DrawFrame(int left, int top, int right, int bottom, std::string_view title);
  int innerLeft_, innerTop_, innerRight_, innerBottom_;
  WindowColors colors_;
  FrameChars frame_;
  // What lay beneath the window and its shadow.
  int savedTop_, savedLeft_, savedBottom_, savedRight_;
  std::vector<Cell> saved_;
};

// Centres text in width w.
std::string Centre(std::string_view text, int w);

}  // namespace velk
