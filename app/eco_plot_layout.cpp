#include "app/eco_plot_layout.hpp"

#include <algorithm>
#include <cstdio>

#include "base/cp437.hpp"

namespace ecoplot {

namespace {

// The height of the panels' area for all runs together, at the least.
constexpr double kLeastArea = 720;
// Panels are made this much wider than high where the grid allows: a time
// series reads best on a wide panel.
constexpr double kPanelAspect = 2;
// The most panels to a row of a grid per run (--separate).
constexpr std::size_t kSeparateColumns = 3;

// The room that a panel of w by h pixels leaves to the labels of its axes:
// its margins take the rest.
constexpr double kSideMargins = 90, kTopBottomMargins = 70;
// What a tick label takes: across, 8 pixels a character and a gap; up, a
// line of text and a gap.
constexpr double kCharWidth = 8, kLabelGap = 16, kLabelHeight = 22;
// Never more ticks than this on an axis, however long.
constexpr int kMostTicks = 10;

// The height of the panels' area for `rows` rows of panels.
double AreaHeight(std::size_t rows) { return std::max(kLeastArea, kRowHeight * static_cast<double>(rows)); }

// The panels to a row for n panels: the grid whose panels come nearest to
// kPanelAspect.
std::size_t OverlayColumns(std::size_t n) {
  std::size_t best = 1;
  double bestScore = INFINITY;
  for (std::size_t c = 1; c <= std::max<std::size_t>(n, 1); ++c) {
    const std::size_t rows = (n + c - 1) / c;
    if (c > 1 && (n + c - 2) / (c - 1) == rows) continue;  // as many rows with fewer columns
    const double aspect = (kPictureWidth / static_cast<double>(c)) / (AreaHeight(rows) / static_cast<double>(rows));
    const double score = std::fabs(std::log(aspect / kPanelAspect));
    if (score < bestScore) {
      bestScore = score;
      best = c;
    }
  }
  return best;
}

// The step between ticks on an axis from low to high: the smallest 1, 2 or 5
// times a power of ten whose labels (in gnuplot's %g) leave room between
// them in `room` pixels, written side by side (`across`) or one above the
// other. 0 leaves the ticks to gnuplot (an axis without a range). The ends
// lie within kAxisLimit. A step is never finer than 2^-48 of the ends' size
// (16 units in the last place): ticks closer than that would fall on the
// same doubles, and the tick numbers (first + k) stay exact below 2^53.
double TickStep(double low, double high, double room, bool across) {
  if (!std::isfinite(low) || !std::isfinite(high) || !(high > low)) return 0;
  const double span = high - low;
  const double finest = std::max(std::fabs(low), std::fabs(high)) * 0x1p-48;
  double decade = std::pow(10.0, std::floor(std::log10(span)) - 2);
  for (int tries = 0; tries < 12 && std::isfinite(decade); ++tries, decade *= 10) {
    for (const double m : {1.0, 2.0, 5.0}) {
      const double step = m * decade;
      if (!std::isfinite(step) || step < finest) continue;
      // An axis that gnuplot extends to its ticks (y) may get one more at each end.
      const double first = across ? std::ceil(low / step) : std::floor(low / step);
      const double last = across ? std::floor(high / step) : std::ceil(high / step);
      const double count = last - first + 1;
      if (count > kMostTicks) continue;
      if (!across && !Drawable(first * step, last * step)) continue;
      double taken = 0;
      for (int k = 0; k < static_cast<int>(count); ++k) {
        char label[64];
        const int len = std::snprintf(label, sizeof label, "%g", (first + k) * step);
        taken += across ? kCharWidth * len + kLabelGap : kLabelHeight;
      }
      if (taken <= room) return step;
    }
  }
  return 0;
}

// The runs and files without rows, which are left out, each said once.
int NoteEmptyRuns(const std::vector<DataFile>& files) {
  for (const DataFile& file : files) {
    const std::size_t withRows = file.RunsWithRows();
    if (withRows == 0) {
      if (files.size() == 1) return Fail("eco-plot: %s: no run has data lines; nothing to plot\n", file.name);
      std::fprintf(stderr, "eco-plot: %s: no run has data lines; it is left out of the plot\n", file.name.c_str());
    }
    for (std::size_t r = 0; r < file.runs.size(); ++r)
      if (file.runs[r].rows == 0 && withRows > 0)
        std::fprintf(stderr, "eco-plot: %s: run %zu has no data lines; it is left out of the plot\n",
                     file.name.c_str(), r + 1);
  }
  return 0;
}

// The panel of each value column of a run, made where its title is new.
void FindPanels(RunPlan& plan, std::vector<Panel>& panels) {
  for (std::size_t k = 0; k < ValueColumns(plan.header); ++k) {
    const std::string& title = plan.header.columns[ValueColumn(plan.header, k)];
    std::size_t occurrence = 0;
    for (std::size_t j = 0; j < k; ++j) occurrence += plan.header.columns[ValueColumn(plan.header, j)] == title ? 1 : 0;
    auto p = std::find_if(panels.begin(), panels.end(),
                          [&](const Panel& q) { return q.title == title && q.occurrence == occurrence; });
    if (p == panels.end()) p = panels.insert(panels.end(), Panel{title, occurrence});
    p->low = std::min(p->low, plan.low);
    p->high = std::max(p->high, plan.high);
    p->yLow = std::min(p->yLow, plan.yLow[k]);
    p->yHigh = std::max(p->yHigh, plan.yHigh[k]);
    plan.panels.push_back(static_cast<std::size_t>(p - panels.begin()));
  }
}

}  // namespace

bool Drawable(double low, double high) {
  return !(std::isfinite(low) && std::fabs(low) > kAxisLimit) && !(std::isfinite(high) && std::fabs(high) > kAxisLimit);
}

std::vector<Rect> Grid(std::size_t n, std::size_t columns, Rect area) {
  std::vector<Rect> rects;
  if (n == 0) return rects;
  columns = std::clamp<std::size_t>(columns, 1, n);
  const std::size_t rows = (n + columns - 1) / columns;
  const double h = area.h / static_cast<double>(rows);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t row = i / columns;
    const std::size_t inRow = row + 1 == rows ? n - row * columns : columns;
    const double w = area.w / static_cast<double>(inRow);
    rects.push_back({area.x + static_cast<double>(i % columns) * w,
                     area.y + area.h - static_cast<double>(row + 1) * h, w, h});
  }
  return rects;
}

int PlanPanels(std::vector<DataFile>& files, Panels& out) {
  if (const int rc = NoteEmptyRuns(files); rc != 0) return rc;
  for (DataFile& file : files)
    for (RunPlan& plan : file.runs) {
      if (plan.rows == 0) continue;
      plan.block = ++out.lines;
      out.widest = std::max(out.widest, ValueColumns(plan.header));
      FindPanels(plan, out.panels);
    }
  if (out.lines == 0) return Fail("eco-plot: %s: no run has data lines; nothing to plot\n", files[0].name);
  for (const Panel& p : out.panels)
    if (!Drawable(p.low, p.high) || !Drawable(p.yLow, p.yHigh)) {
      std::fprintf(stderr, "eco-plot: %s of %s reach beyond %g, more than an axis of the picture holds; nothing is drawn\n",
                   Drawable(p.low, p.high) ? "the values" : "the times", velk::Printable(p.title).c_str(), kAxisLimit);
      return 2;
    }
  return 0;
}

LegendStrip PlanLegend(const std::vector<LegendEntry>& entries) {
  if (entries.empty()) return {};
  std::size_t longest = 0;
  for (const LegendEntry& e : entries) longest = std::max(longest, e.text.size());
  const double entryWidth = kCharWidth * static_cast<double>(longest) + 70;
  LegendStrip s;
  s.perRow = std::clamp<std::size_t>(static_cast<std::size_t>((kPictureWidth - 40) / entryWidth), 1,
                                     std::min(entries.size(), kLegendEntries + 1));
  const std::size_t shown = std::min(entries.size(), kLegendEntries + 1);
  const std::size_t rows = (shown + s.perRow - 1) / s.perRow;
  s.height = 20 * static_cast<double>(rows) + 20;
  return s;
}

PictureLayout PlanPicture(const std::vector<DataFile>& files, const Panels& panels, bool separate,
                          const LegendStrip& strip) {
  PictureLayout layout;
  layout.separateColumns = std::min(kSeparateColumns, panels.widest);
  if (separate) {
    layout.width = kSeparateWidth;
    layout.height = kTitleHeight;
    for (const DataFile& file : files)
      for (const RunPlan& plan : file.runs)
        if (plan.rows > 0) layout.height += SeparateHeight(plan, layout);
  } else {
    const std::size_t n = panels.panels.size();
    const std::size_t columns = OverlayColumns(n);
    const double area = AreaHeight((n + columns - 1) / columns);
    // The legend takes its strip from the panels' area, so that the
    // picture keeps its size however many runs it names.
    layout.height = kTitleHeight + area;
    layout.rects = Grid(n, columns, {0, strip.height, layout.width, area - strip.height});
  }
  return layout;
}

double SeparateHeight(const RunPlan& plan, const PictureLayout& layout) {
  return kRowHeight * static_cast<double>((plan.panels.size() + layout.separateColumns - 1) / layout.separateColumns);
}

std::vector<Rect> SeparateGrid(const RunPlan& plan, const PictureLayout& layout, double top) {
  return Grid(plan.panels.size(), layout.separateColumns, {0, top, layout.width, SeparateHeight(plan, layout)});
}

std::size_t PixelsOf(const std::vector<Rect>& rects) {
  double w = 1;
  for (const Rect& r : rects) w = std::max(w, r.w);
  return static_cast<std::size_t>(w);
}

bool Thinned(std::uint64_t rows, std::size_t pixels) { return rows > 4 * static_cast<std::uint64_t>(pixels); }

Ticks PanelTicks(const Rect& at, double low, double high, double yLow, double yHigh) {
  return {TickStep(low, high, at.w - kSideMargins, true), TickStep(yLow, yHigh, at.h - kTopBottomMargins, false)};
}

}  // namespace ecoplot
