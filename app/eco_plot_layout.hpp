// eco-plot's layout: the panels (one per recorded column, matched by its
// title across runs and files), the picture's size, the panels' places in
// it, the legend's strip, and the ticks of a panel's axes. All sizes are in
// pixels, y from the bottom. The picture's size depends on the number of
// panels only, never on the number of runs.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/eco_plot_read.hpp"

namespace ecoplot {

// The picture of all runs together: its width, and the height of a row of
// panels. A grid per run (--separate) has a width of its own.
inline constexpr double kPictureWidth = 1200;
inline constexpr double kRowHeight = 240;
inline constexpr double kSeparateWidth = 960;
// The strip of the figure's title at the top.
inline constexpr double kTitleHeight = 40;
// The most entries of the legend: the rest are counted in a last one.
inline constexpr std::size_t kLegendEntries = 40;

// The largest value an axis of the picture holds: gnuplot takes an axis whose
// ends or span come near half the largest double for an overflow ("x range
// is invalid"), and an axis that it extends to its ticks (y) may go a step
// beyond its values; below this both stay far from that.
inline constexpr double kAxisLimit = 1e307;

// Whether the finite ends of a range (those that are not finite stand for
// no value) lie within what an axis holds.
bool Drawable(double low, double high);

// A rectangle of the picture.
struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

// n panels in rows of `columns` filling `area`, row by row from the top; the
// panels of a last row that is not full share its whole width, so that no
// part of the picture stays blank.
std::vector<Rect> Grid(std::size_t n, std::size_t columns, Rect area);

// A panel: one recorded column, by its title, with every run that has it.
// Two columns of one run with the same title are told apart by their order.
struct Panel {
  std::string title;
  std::size_t occurrence = 0;  // the how-manieth column of that title in a run
  double low = INFINITY, high = -INFINITY, yLow = INFINITY, yHigh = -INFINITY;
};

// The panels of the runs with rows, one per column title in the order the
// titles first come, each run's value columns finding theirs (RunPlan::
// panels), and each such run its datablock (RunPlan::block, from 1).
struct Panels {
  std::vector<Panel> panels;
  std::size_t lines = 0;   // the runs with rows
  std::size_t widest = 0;  // the most value columns of a run
};
int PlanPanels(std::vector<DataFile>& files, Panels& out);

// An entry of the legend: its text and how its sample is drawn.
struct LegendEntry {
  std::string text, style;
};

// The legend's strip at the bottom of the picture: how many entries to a
// row, and its height (0: no legend).
struct LegendStrip {
  std::size_t perRow = 1;
  double height = 0;
};
LegendStrip PlanLegend(const std::vector<LegendEntry>& entries);

// The picture's size and its panels' places: those of the overlay (or
// --summary) in rects, the legend taking its strip from the panels' area;
// with --separate a grid of separateColumns to a row for each run.
struct PictureLayout {
  double width = kPictureWidth, height = 0;
  std::vector<Rect> rects;
  std::size_t separateColumns = 0;
};
PictureLayout PlanPicture(const std::vector<DataFile>& files, const Panels& panels, bool separate,
                          const LegendStrip& strip);

// The height of the grid of a run's panels (--separate), and that grid at
// the top `top`.
double SeparateHeight(const RunPlan& plan, const PictureLayout& layout);
std::vector<Rect> SeparateGrid(const RunPlan& plan, const PictureLayout& layout, double top);

// The pixel columns a run is thinned to: the width of its widest panel. The
// plotting area inside the panel's margins is narrower, so a column of the
// thinning is less than a pixel wide, and its four points (where the line
// enters and leaves it, its lowest and its highest) draw it as the whole
// run's rows do. A run is thinned only when it has more rows than the four
// a column keeps; shorter runs are drawn as they are.
std::size_t PixelsOf(const std::vector<Rect>& rects);
bool Thinned(std::uint64_t rows, std::size_t pixels);

// The ticks of a panel of w by h pixels: the step between them on its x
// axis from low to high and on its y axis from yLow to yHigh, 0 leaving
// them to gnuplot.
struct Ticks {
  double x = 0, y = 0;
};
Ticks PanelTicks(const Rect& at, double low, double high, double yLow, double yHigh);

}  // namespace ecoplot
