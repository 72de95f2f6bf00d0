// eco-plot: draws the runs of recorded-data files with gnuplot: one panel
// per recorded column (matched by its title across runs and files), every
// run a line in it, under one title for the figure; or a grid of panels per
// run (--separate); or each file's replications as a mean line with a band
// (--summary). A run of more rows than four for each pixel column of a
// panel is thinned first (see RunThinner), so that gnuplot's time and memory
// stay bounded, whatever the length of the file. A data file that is a
// stream (a pipe, a fifo) is copied aside as it is read the first time.
//
// Nothing from outside reaches gnuplot in a form it could run: the data
// files are read here and their numbers go to gnuplot inline, texts go as
// strings with every byte outside a small plain set escaped, and gnuplot
// writes to a temporary file of ours that is renamed to the output once the
// plot is whole.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/plot_data.hpp"
#include "results/replication_summary.hpp"
#include "base/cp437.hpp"
#include "base/file_identity.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: eco-plot [--separate | --summary [--band minmax|ci] [--level P]] [-o FILE.svg|FILE.png]\n"
    "                DATAFILE [--label NAME] [DATAFILE [--label NAME]]...\n";

// What the first pass over a data file learnt of one run.
struct RunPlan {
  ecoplot::RunHeader header;
  std::uint64_t rows = 0;
  // The smallest and the largest finite time of its rows (low > high: none),
  // and of each value column's finite values.
  double low = INFINITY, high = -INFINITY;
  std::vector<double> yLow, yHigh;
  // Where its ";$HEADER" line is, for a reader that reads it alone.
  ecoplot::DataReader::Start start;
  // The panel that each of its value columns is drawn in.
  std::vector<std::size_t> panels;
  // Its datablock in the script ($run1, $run2...; 0: it is not sent), and
  // whether its rows went through the thinning.
  std::size_t block = 0;
  bool thinned = false;
};

// A data file named on the command line, open, and its runs.
struct DataFile {
  std::string name;
  std::string label;  // its --label, which stands for its name in the picture ("": none)
  int fd = -1;
  int copy = -1;  // the copy of a stream, read the second time
  std::vector<RunPlan> runs;
  int Source() const { return copy >= 0 ? copy : fd; }
  const std::string& Shown() const { return label.empty() ? name : label; }
  std::size_t RunsWithRows() const {
    return static_cast<std::size_t>(std::count_if(runs.begin(), runs.end(), [](const RunPlan& r) { return r.rows > 0; }));
  }
};

// A panel: one recorded column, by its title, with every run that has it.
// Two columns of one run with the same title are told apart by their order.
struct Panel {
  std::string title;
  std::size_t occurrence = 0;  // the how-manieth column of that title in a run
  double low = INFINITY, high = -INFINITY, yLow = INFINITY, yHigh = -INFINITY;
};

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

using ecoplot::LineStyle;

// A text as a gnuplot string, and a value for gnuplot's data.
std::string Quoted(std::string_view s) { return ecoplot::GnuplotString(s); }
void AppendValue(std::string& out, double v) { ecoplot::AppendGnuplotNumber(out, v); }

// Colours far apart from each other: one per line of a panel (the same run
// has the same colour in every panel), or one per panel when each panel has
// a single line.
constexpr const auto& kColours = ecoplot::kLineColours;

// The picture of all runs together: its width, and the height of a row of
// panels and of the panels' whole area at the least. The picture's size
// depends on the number of panels only, never on the number of runs.
constexpr double kPictureWidth = 1200;
constexpr double kRowHeight = 240;
constexpr double kLeastArea = 720;
// Panels are made this much wider than high where the grid allows: a time
// series reads best on a wide panel.
constexpr double kPanelAspect = 2;
// The strip of the figure's title at the top.
constexpr double kTitleHeight = 40;
// A grid per run (--separate): the width, the height of a row, the most
// panels to a row.
constexpr double kSeparateWidth = 960;
constexpr std::size_t kSeparateColumns = 3;
// The most entries of the legend: the rest are counted in a last one.
constexpr std::size_t kLegendEntries = 40;

// A rectangle of the picture in pixels, y from the bottom.
struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

// n panels in rows of `columns` filling `area`, row by row from the top; the
// panels of a last row that is not full share its whole width, so that no
// part of the picture stays blank.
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

// The room that a panel of w by h pixels leaves to the labels of its axes:
// its margins take the rest.
constexpr double kSideMargins = 90, kTopBottomMargins = 70;
// What a tick label takes: across, 8 pixels a character and a gap; up, a
// line of text and a gap.
constexpr double kCharWidth = 8, kLabelGap = 16, kLabelHeight = 22;
// Never more ticks than this on an axis, however long.
constexpr int kMostTicks = 10;

// The largest value an axis of the picture holds: gnuplot takes an axis whose
// ends or span come near half the largest double for an overflow ("x range
// is invalid"), and an axis that it extends to its ticks (y) may go a step
// beyond its values; below this both stay far from that.
constexpr double kAxisLimit = 1e307;

// Whether the finite ends of a range (those that are not finite stand for
// no value) lie within what an axis holds.
bool Drawable(double low, double high) {
  return !(std::isfinite(low) && std::fabs(low) > kAxisLimit) && !(std::isfinite(high) && std::fabs(high) > kAxisLimit);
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

// The commands that place a panel in `at` of a picture of `width` by
// `height` pixels, with its title and its ticks for the x range from low to
// high and the y range from yLow to yHigh.
std::string PanelFrame(const Rect& at, double width, double height, const std::string& title, double low,
                       double high, double yLow, double yHigh) {
  char place[128];
  std::snprintf(place, sizeof place, "set origin %.6g,%.6g\nset size %.6g,%.6g\n", at.x / width, at.y / height,
                at.w / width, at.h / height);
  std::string g = place;
  g += "set title " + Quoted(title) + "\n";
  const double xStep = TickStep(low, high, at.w - kSideMargins, true);
  const double yStep = TickStep(yLow, yHigh, at.h - kTopBottomMargins, false);
  char tics[96];
  std::snprintf(tics, sizeof tics, "set xtics %.17g\n", xStep);
  g += xStep > 0 ? tics : "set xtics autofreq\n";
  std::snprintf(tics, sizeof tics, "set ytics %.17g\n", yStep);
  g += yStep > 0 ? tics : "set ytics autofreq\n";
  return g;
}

// A run's title without its run number, the last " / " part when that is
// a number: what it says of the user, the project and the date.
std::string WithoutRunNumber(const std::string& title) {
  const auto at = title.rfind(" / ");
  if (at == std::string::npos) return title;
  std::string_view rest = std::string_view(title).substr(at + 3);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return title;
  return title.substr(0, at);
}

// The figure's title: the runs' titles without their run numbers, each once.
std::string FigureTitle(const std::vector<DataFile>& files) {
  std::vector<std::string> titles;
  for (const DataFile& f : files)
    for (const RunPlan& r : f.runs)
      if (r.rows > 0) {
        std::string t = WithoutRunNumber(r.header.title);
        if (std::find(titles.begin(), titles.end(), t) == titles.end()) titles.push_back(std::move(t));
      }
  constexpr std::size_t kShown = 3;
  std::string out;
  for (std::size_t k = 0; k < titles.size() && k < kShown; ++k) out += (k > 0 ? "; " : "") + titles[k];
  if (titles.size() > kShown) out += " (and " + std::to_string(titles.size() - kShown) + " other titles)";
  return out;
}

// A run's name in a legend or a panel's title: "run 3" for a run of the only
// file, the file's name (or its label) for the only run of one of several
// files, both otherwise. Runs are counted in their file from 1, those left
// out included. Messages name the file itself (`labelled` false).
std::string RunName(const std::vector<DataFile>& files, std::size_t f, std::size_t r, bool labelled = true) {
  const std::string run = "run " + std::to_string(r + 1);
  if (files.size() == 1) return run;
  const std::string& file = labelled ? files[f].Shown() : files[f].name;
  return files[f].RunsWithRows() == 1 ? file : file + " " + run;
}

// An entry of the legend: its text and how its sample is drawn.
struct LegendEntry {
  std::string text, style;
};

// The legend's strip at the bottom of the picture: how many entries to a
// row, and its height in pixels (0: no legend).
struct LegendStrip {
  std::size_t perRow = 1;
  double height = 0;
};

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

// The legend's strip: a plot of no data whose key holds the entries.
std::string LegendCommands(const std::vector<LegendEntry>& entries, const LegendStrip& strip, double height) {
  if (entries.empty()) return "";
  char place[320];
  std::snprintf(place, sizeof place,
                "set origin 0,0\nset size 1,%.6g\nunset border\nunset tics\nunset title\nunset xlabel\nunset grid\n"
                "set key center center horizontal maxcols %zu\nset xrange [0:1]\nset yrange [0:1]\n",
                strip.height / height, strip.perRow);
  std::string g = place;
  // A line out of the range, so that gnuplot has something to plot.
  g += "plot 2 notitle";
  for (std::size_t k = 0; k < entries.size() && k < kLegendEntries; ++k)
    g += ", keyentry with " + entries[k].style + " title " + Quoted(entries[k].text);
  if (entries.size() > kLegendEntries)
    g += ", keyentry with lines lc rgb \"#ffffff\" title " +
         Quoted("and " + std::to_string(entries.size() - kLegendEntries) + " more");
  return g + "\n";
}

// The value columns of a run: every column after the time column, or the
// time column itself when it is the only one.
std::size_t ValueColumns(const ecoplot::RunHeader& h) { return h.columns.size() < 2 ? 1 : h.columns.size() - 1; }

// The column of the header (counted from 0) that value column k draws.
std::size_t ValueColumn(const ecoplot::RunHeader& h, std::size_t k) { return h.columns.size() < 2 ? 0 : k + 1; }

// The pixel columns a run is thinned to: the width of its widest panel. The
// plotting area inside the panel's margins is narrower, so a column of the
// thinning is less than a pixel wide, and its four points (where the line
// enters and leaves it, its lowest and its highest) draw it as the whole
// run's rows do. A run is thinned only when it has more rows than the four
// a column keeps; shorter runs are drawn as they are.
std::size_t PixelsOf(const std::vector<Rect>& rects) {
  double w = 1;
  for (const Rect& r : rects) w = std::max(w, r.w);
  return static_cast<std::size_t>(w);
}
bool Thinned(std::uint64_t rows, std::size_t pixels) { return rows > 4 * static_cast<std::uint64_t>(pixels); }

// What the band around the mean of replications shows.
enum class Band { kMinMax, kConfidence };

// Replications drawn as one mean line with a band (--summary).
struct Group {
  std::string name;  // in the legend; "" for the only group
  std::string what;  // in messages: the file, or the files
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // (file, run) of the runs with rows
  // Per panel: its data sets in the group's datablock (npos: no run of the
  // group has the column), the mean line and the band's edges.
  std::vector<std::size_t> slot;
  std::vector<std::vector<ecoplot::Point>> mean, low, high;
};

// Reads the runs of a group side by side, a row of each at a time, each
// with a reader of its own at its place in its file, so that memory does not
// grow with the rows: row i of every run must be at the same time, and the
// mean and the band at that time go to the group's lines (through the
// thinning for a long run). Runs of different lengths are drawn as far as
// the shortest goes, with a note. 0, or the exit status with `message`.
int Summarise(const std::vector<DataFile>& files, std::size_t panelCount, Band band, velk::StudentQuantiles& quantile,
              std::size_t pixels, Group& g, std::string& message) {
  constexpr std::size_t kChunk = 16384;  // each reader's buffer: many runs are read at once
  struct Side {
    const DataFile* file;
    const RunPlan* plan;
    std::unique_ptr<ecoplot::DataReader> reader;
    std::string name;
  };
  std::vector<Side> sides;
  const RunPlan* shortest = nullptr;
  g.slot.assign(panelCount, std::string::npos);
  std::size_t slots = 0;
  for (const auto& [f, r] : g.runs) {
    const DataFile& file = files[f];
    const RunPlan& plan = file.runs[r];
    auto reader = std::make_unique<ecoplot::DataReader>(file.Source(), file.name, plan.start, kChunk);
    if (reader->Next() != ecoplot::Item::kHeader || reader->Next() != ecoplot::Item::kData ||
        reader->Header().title != plan.header.title || reader->Header().columns != plan.header.columns) {
      message = "eco-plot: " + file.name + " changed while it was read; nothing is drawn\n";
      return 1;
    }
    sides.push_back({&file, &plan, std::move(reader), RunName(files, f, r, false)});
    if (shortest == nullptr || plan.rows < shortest->rows) shortest = &plan;
    for (const std::size_t p : plan.panels)
      if (g.slot[p] == std::string::npos) g.slot[p] = slots++;
  }
  // Series 3s, 3s + 1 and 3s + 2 of the thinning: the mean, the band's low
  // and high edge of the panel in slot s, from columns 1 + 3s... of a row.
  std::vector<std::size_t> series;
  for (std::size_t s = 0; s < 3 * slots; ++s) series.push_back(1 + s);
  const std::uint64_t rows = shortest->rows;
  std::optional<ecoplot::RunThinner> thinner;
  if (Thinned(rows, pixels)) thinner.emplace(pixels, shortest->low, shortest->high, series);
  std::vector<std::vector<ecoplot::Point>> kept(3 * slots);
  // The values of each slot at the row's time, and whether a run has a gap
  // there.
  struct Sum {
    std::vector<double> values;
    bool gap = false;
  };
  std::vector<Sum> sums(slots);
  std::vector<double> row(1 + 3 * slots);
  for (std::uint64_t i = 1; i <= rows; ++i) {
    for (Sum& s : sums) {
      s.values.clear();
      s.gap = false;
    }
    double x0 = 0;
    for (std::size_t j = 0; j < sides.size(); ++j) {
      Side& side = sides[j];
      if (side.reader->Next() != ecoplot::Item::kRow) {
        message = "eco-plot: " + side.file->name + " changed while it was read; nothing is drawn\n";
        return 1;
      }
      const std::vector<double>& v = side.reader->Values();
      if (j == 0) {
        x0 = v[0];
      } else if (!(v[0] == x0 || (!std::isfinite(v[0]) && !std::isfinite(x0)))) {
        std::string here, there;
        AppendValue(here, v[0]);
        AppendValue(there, x0);
        message = "eco-plot: --summary: data line " + std::to_string(i) + " of " + side.name + " is at time " + here +
                  " where that of " + sides[0].name + " is at " + there +
                  "; replications are summed up at the same times only (the same RecordDelta, no lines at events)\n";
        return 2;
      }
      for (std::size_t k = 0; k < side.plan->panels.size(); ++k) {
        Sum& s = sums[g.slot[side.plan->panels[k]]];
        const double y = v[ValueColumn(side.plan->header, k)];
        if (!std::isfinite(y)) {
          s.gap = true;
          continue;
        }
        s.values.push_back(y);
      }
    }
    row[0] = x0;
    for (std::size_t s = 0; s < slots; ++s) {
      // The mean, the spread and the half-width as velk-stats works them
      // out, so that the two agree on the same values.
      const velk::Summary summary = velk::Summarise(sums[s].values, quantile);
      double mean = sums[s].gap || summary.n == 0 ? NAN : *summary.mean;
      double low = summary.min.value_or(NAN), high = summary.max.value_or(NAN);
      if (band == Band::kConfidence) {
        const double half = summary.half.value_or(NAN);
        low = mean - half;
        high = mean + half;
      }
      if (std::isnan(mean)) low = high = NAN;
      row[1 + 3 * s] = mean;
      row[2 + 3 * s] = low;
      row[3 + 3 * s] = high;
    }
    if (thinner) {
      thinner->Add(row);
    } else {
      for (std::size_t s = 0; s < 3 * slots; ++s) kept[s].push_back({row[0], row[1 + s]});
    }
  }
  if (thinner)
    for (std::size_t s = 0; s < 3 * slots; ++s) kept[s] = thinner->Points(s);
  g.mean.assign(panelCount, {});
  g.low.assign(panelCount, {});
  g.high.assign(panelCount, {});
  for (std::size_t p = 0; p < panelCount; ++p) {
    if (g.slot[p] == std::string::npos) continue;
    g.mean[p] = std::move(kept[3 * g.slot[p]]);
    g.low[p] = std::move(kept[3 * g.slot[p] + 1]);
    g.high[p] = std::move(kept[3 * g.slot[p] + 2]);
  }
  if (std::any_of(sides.begin(), sides.end(), [&](const Side& s) { return s.plan->rows != rows; })) {
    std::string end;
    AppendValue(end, shortest->high);
    std::fprintf(stderr,
                 "eco-plot: %s: the runs end after different numbers of data lines; the summary is drawn up to "
                 "time %s, as far as every run goes\n",
                 g.what.c_str(), end.c_str());
  }
  return 0;
}

// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Resolved(const std::string& path) {
  char* r = realpath(path.c_str(), nullptr);
  if (r == nullptr) return "";
  std::string s = r;
  std::free(r);
  return s;
}

// Closes a file descriptor (if any) on the way out of main.
struct FdGuard {
  int fd;
  ~FdGuard() {
    if (fd >= 0) close(fd);
  }
};

// A file in `folder` for the copy of a stream, open for reading and writing
// and without a name, so that nothing is left of it whatever way eco-plot
// ends: made unnamed where the file system can, else made under a temporary
// name that is removed at once. -1 with errno set when neither works.
int OpenCopy(const std::string& folder) {
  const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) return unnamed;
  std::string name = (folder == "/" ? "" : folder) + "/.eco-plot-XXXXXX";
  int named = -1, e = 0;
  {
    const ecoplot::CleanupSignalsHeld held;
    named = mkostemp(name.data(), O_CLOEXEC);
    e = errno;
    if (named >= 0) unlink(name.c_str());
  }
  errno = e;
  return named;
}

// Every data file stays open from the first pass to the end, for the
// summary reads the runs of a job array's files side by side; so the soft
// limit of open files (often 1024) is raised to the hard one, as any
// process may, before they are opened.
void RaiseOpenFileLimit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  const rlim_t soft = limit.rlim_cur;
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) == 0) return;
  // An unlimited hard limit may still be more than the system takes.
  limit.rlim_cur = std::max<rlim_t>(soft, std::min<rlim_t>(limit.rlim_max, rlim_t{1} << 20));
  setrlimit(RLIMIT_NOFILE, &limit);
}

// What to do when the data files are more than may be open at once.
std::string OpenFilesAdvice(std::size_t files) {
  struct rlimit limit {};
  const std::string most = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                               ? std::to_string(limit.rlim_cur)
                               : std::string("the limit");
  return std::to_string(files) + " data files are held open together and this process may open " + most +
         " files; raise the limit (ulimit -n, up to the hard limit the system sets: nofile in "
         "/etc/security/limits.conf) or draw fewer files at once";
}

int Fail(const char* fmt, const std::string& a, const std::string& b = "") {
  std::fprintf(stderr, fmt, a.c_str(), b.c_str());
  return 1;
}

// Closes the data files and their copies on the way out of main.
struct FilesGuard {
  std::vector<DataFile>& files;
  ~FilesGuard() {
    for (const DataFile& f : files) {
      if (f.fd >= 0) close(f.fd);
      if (f.copy >= 0) close(f.copy);
    }
  }
};

// A data set of points for gnuplot's inline data.
void AppendPoints(std::string& out, const std::vector<ecoplot::Point>& points) {
  for (const ecoplot::Point& p : points) {
    AppendValue(out, p.x);
    out += ' ';
    AppendValue(out, p.y);
    out += '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  RaiseOpenFileLimit();
  std::vector<DataFile> files;
  const FilesGuard filesGuard{files};
  std::string output;
  bool separate = false, summary = false, bandGiven = false, levelGiven = false;
  Band band = Band::kMinMax;
  double level = 0.95;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::printf("%s", kUsage);
      std::printf("Draws the runs of recorded-data files: one panel per recorded column, every run a line\n"
                  "in it (--separate: a grid of panels per run; --summary: the runs of a file as a mean\n"
                  "line with a band from the lowest to the highest value, or with --band ci a confidence\n"
                  "band at level P, 0.95 by default). The default output, for one data file: its name\n"
                  "with the extension .svg, in the current folder. --label NAME names the data file\n"
                  "before it in the picture, in place of its file name.\n");
      return 0;
    }
    if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (a == "--separate") {
      separate = true;
    } else if (a == "--summary") {
      summary = true;
    } else if (a == "--band" && i + 1 < argc) {
      const std::string b = argv[++i];
      bandGiven = true;
      if (b == "minmax") {
        band = Band::kMinMax;
      } else if (b == "ci") {
        band = Band::kConfidence;
      } else {
        std::fprintf(stderr, "eco-plot: --band takes minmax or ci\n%s", kUsage);
        return 2;
      }
    } else if (a == "--level" && i + 1 < argc) {
      const std::string p = argv[++i];
      levelGiven = true;
      const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), level);
      if (ec != std::errc() || end != p.data() + p.size() || !(level > 0 && level < 1)) {
        std::fprintf(stderr, "eco-plot: --level takes a number between 0 and 1\n%s", kUsage);
        return 2;
      }
    } else if (a == "--label") {
      // The name of the file before it, drawn as plain text where the file's
      // name would stand.
      const char* why = nullptr;
      if (i + 1 == argc) {
        why = "--label needs a name";
      } else if (files.empty()) {
        why = "--label names the data file before it; give the file first";
      } else if (!files.back().label.empty()) {
        why = "a data file takes one --label";
      } else if (*argv[i + 1] == '\0') {
        why = "--label takes a name that is not empty";
      } else if (velk::HoldsControl(argv[i + 1])) {
        why = "a --label holds a control character";
      }
      if (why != nullptr) {
        std::fprintf(stderr, "eco-plot: %s\n%s", why, kUsage);
        return 2;
      }
      files.back().label = argv[++i];
    } else if (a.rfind("-", 0) != 0) {
      files.push_back({});
      files.back().name = a;
    } else {
      std::fprintf(stderr, "eco-plot: unknown argument '%s'\n%s", velk::HoldsControl(a) ? "?" : a.c_str(), kUsage);
      return 2;
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  if (separate && summary) {
    std::fprintf(stderr, "eco-plot: --separate and --summary do not go together\n%s", kUsage);
    return 2;
  }
  if ((bandGiven || levelGiven) && !summary) {
    std::fprintf(stderr, "eco-plot: --band and --level go with --summary\n%s", kUsage);
    return 2;
  }
  for (const DataFile& f : files)
    if (velk::HoldsControl(f.name)) {
      std::fprintf(stderr, "eco-plot: the data file's name holds a control character; rename the file\n");
      return 2;
    }
  if (velk::HoldsControl(output)) {
    std::fprintf(stderr, "eco-plot: the output name holds a control character\n");
    return 2;
  }
  if (output.empty()) {
    if (files.size() > 1) {
      std::fprintf(stderr, "eco-plot: name the picture with -o when several data files are drawn together\n");
      return 2;
    }
    // The data file's name without its folder and its extension, in the
    // current folder: a data file in a folder of others, or one like
    // /dev/stdin, gets its picture where the user is.
    const std::string& data = files[0].name;
    const std::string name = data.substr(data.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    output = (dot == std::string::npos ? name : name.substr(0, dot)) + ".svg";
  }
  const bool png = EndsWith(output, ".png") || EndsWith(output, ".PNG");
  if (!png && !EndsWith(output, ".svg") && !EndsWith(output, ".SVG")) {
    std::fprintf(stderr, "eco-plot: the output must be a .svg or a .png file\n");
    return 2;
  }

  // Two passes over each file: the first learns the runs' layout. A stream
  // (a pipe, a fifo, a terminal) can be read only once, so the first pass
  // copies what it reads into an unnamed file, which the second pass reads.
  std::vector<bool> streams;
  for (DataFile& f : files) {
    f.fd = open(f.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (f.fd < 0 && (errno == EMFILE || errno == ENFILE))
      return Fail("eco-plot: cannot open %s: %s\n", f.name, std::strerror(errno) + std::string(": ") +
                                                             OpenFilesAdvice(files.size()));
    if (f.fd < 0) return Fail("eco-plot: cannot open %s: %s\n", f.name, std::strerror(errno));
    struct stat in {};
    if (fstat(f.fd, &in) != 0) return Fail("eco-plot: cannot read %s: %s\n", f.name, std::strerror(errno));
    if (S_ISDIR(in.st_mode)) return Fail("eco-plot: %s is a folder, not a data file\n", f.name);
    streams.push_back(!S_ISREG(in.st_mode));
    // Never write onto a data file: the same file however the two are
    // named (hard links and symbolic links, dangling ones, included).
    if (velk::SameFile(velk::IdentifyFile(output), velk::IdentifyFile(f.name))) {
      std::fprintf(stderr, "eco-plot: the output %s is the data file itself; name another output with -o\n",
                   output.c_str());
      return 2;
    }
  }
  struct stat out {};
  const bool outputExists = stat(output.c_str(), &out) == 0;
  const std::string folder = Resolved(FolderOf(output));
  const int folderErrno = errno;
  if (folder.empty()) return Fail("eco-plot: cannot write %s: %s\n", output, std::strerror(folderErrno));
  if (outputExists && S_ISDIR(out.st_mode)) return Fail("eco-plot: cannot write %s: %s\n", output, std::strerror(EISDIR));
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (!streams[k]) continue;
    files[k].copy = OpenCopy(folder);
    if (files[k].copy < 0)
      return Fail("eco-plot: cannot make a temporary copy of %s: %s\n", files[k].name,
                  errno == EMFILE || errno == ENFILE ? std::string(std::strerror(errno)) + ": " +
                                                           OpenFilesAdvice(files.size())
                                                     : std::string(std::strerror(errno)));
  }

  // The first pass: is each file whole, and which runs have rows?
  for (std::size_t k = 0; k < files.size(); ++k) {
    DataFile& file = files[k];
    ecoplot::DataReader reader(file.fd, file.name);
    if (streams[k]) reader.CopyInto(file.copy);
    for (bool more = true; more;) {
      switch (reader.Next()) {
        case ecoplot::Item::kHeader:
          file.runs.emplace_back();
          file.runs.back().start = {reader.LineOffset(), reader.LineNumber(), file.runs.size()};
          break;
        case ecoplot::Item::kData: {
          RunPlan& plan = file.runs.back();
          plan.header = reader.Header();
          plan.yLow.assign(ValueColumns(plan.header), INFINITY);
          plan.yHigh.assign(ValueColumns(plan.header), -INFINITY);
          break;
        }
        case ecoplot::Item::kRow: {
          RunPlan& plan = file.runs.back();
          ++plan.rows;
          const std::vector<double>& v = reader.Values();
          if (std::isfinite(v[0])) {
            plan.low = std::min(plan.low, v[0]);
            plan.high = std::max(plan.high, v[0]);
          }
          for (std::size_t c = 0; c < plan.yLow.size(); ++c) {
            const double y = v[ValueColumn(plan.header, c)];
            if (!std::isfinite(y)) continue;
            plan.yLow[c] = std::min(plan.yLow[c], y);
            plan.yHigh[c] = std::max(plan.yHigh[c], y);
          }
          break;
        }
        case ecoplot::Item::kEnd:
          more = false;
          break;
        case ecoplot::Item::kDamaged:
          return Fail("eco-plot: damaged data file: %s\n", reader.Error());
        case ecoplot::Item::kRefused:
          std::fprintf(stderr, "eco-plot: refused data file: %s\n", reader.Error().c_str());
          return 2;
        case ecoplot::Item::kUnreadable:
          return Fail("eco-plot: %s\n", reader.Error());
      }
    }
  }

  // The panels, one per column title, in the order the titles first come;
  // a run's value columns each find theirs.
  std::vector<Panel> panels;
  std::size_t lines = 0;
  std::size_t widest = 0;  // the most value columns of a run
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
  for (DataFile& file : files)
    for (RunPlan& plan : file.runs) {
      if (plan.rows == 0) continue;
      plan.block = ++lines;
      widest = std::max(widest, ValueColumns(plan.header));
      for (std::size_t k = 0; k < ValueColumns(plan.header); ++k) {
        const std::string& title = plan.header.columns[ValueColumn(plan.header, k)];
        std::size_t occurrence = 0;
        for (std::size_t j = 0; j < k; ++j)
          occurrence += plan.header.columns[ValueColumn(plan.header, j)] == title ? 1 : 0;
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
  if (lines == 0) return Fail("eco-plot: %s: no run has data lines; nothing to plot\n", files[0].name);
  for (const Panel& p : panels)
    if (!Drawable(p.low, p.high) || !Drawable(p.yLow, p.yHigh)) {
      std::fprintf(stderr, "eco-plot: %s of %s reach beyond %g, more than an axis of the picture holds; nothing is drawn\n",
                   Drawable(p.low, p.high) ? "the values" : "the times", velk::Printable(p.title).c_str(), kAxisLimit);
      return 2;
    }

  // The groups of replications for --summary: each file's runs, or, when
  // every file holds one run (the tasks of a job array), all of them.
  std::vector<Group> groups;
  if (summary) {
    const bool pooled = files.size() > 1 && std::all_of(files.begin(), files.end(), [](const DataFile& f) {
      return f.RunsWithRows() <= 1;
    });
    for (std::size_t f = 0; f < files.size(); ++f) {
      if (!pooled || groups.empty()) {
        groups.emplace_back();
        groups.back().name = pooled || files.size() == 1 ? "" : files[f].Shown();
        groups.back().what = pooled ? "the runs of the " + std::to_string(files.size()) + " files" : files[f].name;
      }
      for (std::size_t r = 0; r < files[f].runs.size(); ++r)
        if (files[f].runs[r].rows > 0) groups.back().runs.emplace_back(f, r);
    }
    groups.erase(std::remove_if(groups.begin(), groups.end(), [](const Group& g) { return g.runs.empty(); }),
                 groups.end());
  }

  // The legend: a line per run when a panel holds more than one, or the
  // mean and the band of each group.
  std::vector<LegendEntry> legend;
  char levelText[32];
  std::snprintf(levelText, sizeof levelText, "%g%%", level * 100);
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const Group& g = groups[k];
    const std::string head = g.name.empty() ? "" : g.name + ": ";
    legend.push_back({head + "mean of " + std::to_string(g.runs.size()) + (g.runs.size() == 1 ? " run" : " runs"),
                      "lines lw 2 " + LineStyle(k)});
    if (g.runs.size() > 1)
      legend.push_back({head + (band == Band::kConfidence ? std::string(levelText) + " confidence band of the mean"
                                                          : std::string("lowest to highest")),
                        std::string("filledcurves fs transparent solid 0.25 noborder lc rgb \"") +
                            kColours[k % std::size(kColours)] + "\""});
  }
  if (!summary && !separate && lines > 1)
    for (std::size_t f = 0; f < files.size(); ++f)
      for (std::size_t r = 0; r < files[f].runs.size(); ++r)
        if (files[f].runs[r].rows > 0)
          legend.push_back({RunName(files, f, r), "lines lw 1.5 " + LineStyle(files[f].runs[r].block - 1)});
  const LegendStrip strip = PlanLegend(legend);

  // The picture's size and its panels' places.
  double width = kPictureWidth, height = 0;
  std::vector<Rect> rects;
  std::size_t separateColumns = std::min(kSeparateColumns, widest);
  if (separate) {
    width = kSeparateWidth;
    height = kTitleHeight;
    for (const DataFile& file : files)
      for (const RunPlan& plan : file.runs)
        if (plan.rows > 0)
          height += kRowHeight * static_cast<double>((plan.panels.size() + separateColumns - 1) / separateColumns);
  } else {
    const std::size_t columns = OverlayColumns(panels.size());
    const double area = AreaHeight((panels.size() + columns - 1) / columns);
    // The legend takes its strip from the panels' area, so that the
    // picture keeps its size however many runs it names.
    height = kTitleHeight + area;
    rects = Grid(panels.size(), columns, {0, strip.height, width, area - strip.height});
  }

  // The summaries are worked out before anything is drawn: runs recorded at
  // different times refuse the plot.
  velk::StudentQuantiles quantile(level);
  for (Group& g : groups) {
    std::string message;
    const int rc = Summarise(files, panels.size(), band, quantile, PixelsOf(rects), g, message);
    if (rc != 0) {
      std::fputs(message.c_str(), stderr);
      return rc;
    }
  }

  // gnuplot writes to a temporary file beside the output.
  ecoplot::GnuplotPicture picture;
  // The data files hold descriptors up to the limit: the temporary file and
  // gnuplot's pipe may find none left.
  const auto outOfFiles = [&](int e) { return std::string(std::strerror(e)) + ": " + OpenFilesAdvice(files.size()); };
  if (const int e = picture.MakeTemporary(folder); e != 0)
    return Fail("eco-plot: cannot write %s: %s\n", output,
                e == EMFILE || e == ENFILE ? outOfFiles(e) : std::string(std::strerror(e)));
  const std::string tempPath = picture.TemporaryPath();
  const int started = picture.Start();
  if (started == EMFILE || started == ENFILE) return Fail("eco-plot: cannot run gnuplot: %s\n", outOfFiles(started));
  if (started != 0)
    return Fail("eco-plot: cannot run gnuplot (%s); install it, for example with: apt-get install gnuplot-nox\n",
                std::strerror(started));
  FILE* const script = picture.Script();
  std::fprintf(script, "set terminal %s size %.0f,%.0f\n", png ? "pngcairo" : "svg", width, height);
  std::fprintf(script, "set output %s\n", Quoted(tempPath).c_str());
  // Texts are drawn as they stand: no markup of gnuplot's enhanced text.
  std::fputs("set termoption noenhanced\n", script);
  std::fprintf(script, "set multiplot title %s font \",12\"\n", Quoted(FigureTitle(files)).c_str());
  std::fputs("set grid\nset xlabel \"time\"\nset title font \",10\"\nset autoscale xfix\n"
             "set format x \"%g\"\nset format y \"%g\"\nset key off\n",
             script);

  std::string line;
  if (summary) {
    // A datablock per group: for each of its panels the mean line, then the
    // band as one closed outline (its high edge forwards, its low edge
    // backwards; points that are not numbers left out).
    for (std::size_t k = 0; k < groups.size(); ++k) {
      const Group& g = groups[k];
      line = "$summary" + std::to_string(k + 1) + " << EOD\n";
      bool first = true;
      for (std::size_t p = 0; p < panels.size(); ++p) {
        if (g.slot[p] == std::string::npos) continue;
        if (!first) line += "\n\n";
        first = false;
        AppendPoints(line, g.mean[p]);
        line += "\n\n";
        std::vector<ecoplot::Point> outline;
        for (const ecoplot::Point& q : g.high[p])
          if (std::isfinite(q.y)) outline.push_back(q);
        for (auto q = g.low[p].rbegin(); q != g.low[p].rend(); ++q)
          if (std::isfinite(q->y)) outline.push_back(*q);
        if (outline.empty()) outline.push_back({NAN, NAN});
        AppendPoints(line, outline);
      }
      line += "EOD\n";
      std::fwrite(line.data(), 1, line.size(), script);
    }
    for (std::size_t p = 0; p < panels.size(); ++p) {
      double yLow = INFINITY, yHigh = -INFINITY;
      std::string plot;
      for (std::size_t k = 0; k < groups.size(); ++k) {
        const Group& g = groups[k];
        if (g.slot[p] == std::string::npos) continue;
        for (const auto* points : {&g.mean[p], &g.low[p], &g.high[p]})
          for (const ecoplot::Point& q : *points)
            if (std::isfinite(q.y)) {
              yLow = std::min(yLow, q.y);
              yHigh = std::max(yHigh, q.y);
            }
        const std::string data = "$summary" + std::to_string(k + 1) + " index ";
        plot += plot.empty() ? "plot " : ", ";
        if (g.runs.size() > 1)
          plot += data + std::to_string(2 * g.slot[p] + 1) +
                  " using 1:2 with filledcurves closed fs transparent solid 0.25 noborder lc rgb \"" +
                  kColours[k % std::size(kColours)] + "\" notitle, ";
        plot += data + std::to_string(2 * g.slot[p]) + " using 1:2 with lines lw 2 " + LineStyle(k) + " notitle";
      }
      if (!Drawable(yLow, yHigh)) {
        std::fprintf(stderr, "eco-plot: --summary: the band of %s reaches beyond %g, more than an axis of the picture holds; nothing is drawn\n",
                     velk::Printable(panels[p].title).c_str(), kAxisLimit);
        return 2;
      }
      std::fputs(PanelFrame(rects[p], width, height, panels[p].title, panels[p].low, panels[p].high, yLow, yHigh)
                     .c_str(),
                 script);
      std::fprintf(script, "%s\n", plot.c_str());
    }
  }

  // The second pass streams the rows of each run with rows into its
  // datablock, or a long run's rows through its thinning; the file must
  // read as it did the first time. With --separate each run's grid is drawn
  // as soon as its datablock is whole.
  double top = height - kTitleHeight;  // where the next run's grid starts (--separate)
  const auto drawGrid = [&](const DataFile& file, std::size_t r) {
    const RunPlan& plan = file.runs[r];
    const double h = kRowHeight * static_cast<double>((plan.panels.size() + separateColumns - 1) / separateColumns);
    top -= h;
    const std::vector<Rect> grid = Grid(plan.panels.size(), separateColumns, {0, top, width, h});
    const std::string name = RunName(files, static_cast<std::size_t>(&file - files.data()), r);
    const std::string data = "$run" + std::to_string(plan.block);
    for (std::size_t k = 0; k < plan.panels.size(); ++k) {
      const std::size_t column = ValueColumn(plan.header, k);
      std::fputs(PanelFrame(grid[k], width, height, name + ": " + plan.header.columns[column], plan.low, plan.high,
                            plan.yLow[k], plan.yHigh[k])
                     .c_str(),
                 script);
      const std::string source =
          plan.thinned ? " index " + std::to_string(k) + " using 1:2" : " using 1:" + std::to_string(column + 1);
      std::fprintf(script, "plot %s%s with lines lw 1.5 %s notitle\n", data.c_str(), source.c_str(),
                   LineStyle(plan.panels[k]).c_str());
    }
    std::fprintf(script, "undefine %s\n", data.c_str());
  };
  for (std::size_t f = 0; f < files.size() && !summary; ++f) {
    DataFile& file = files[f];
    const int source = file.Source();
    if (lseek(source, 0, SEEK_SET) != 0) return Fail("eco-plot: cannot read %s: %s\n", file.name, std::strerror(errno));
    ecoplot::DataReader reader(source, file.name);
    std::size_t run = 0;  // the current run, counted from 1
    std::uint64_t rows = 0;
    bool same = true;
    std::optional<ecoplot::RunThinner> thinner;
    const auto endRun = [&] {
      if (run == 0) return;
      RunPlan& plan = file.runs[run - 1];
      same = same && rows == plan.rows;
      if (!same || rows == 0) return;
      if (thinner) {
        // One data set per value column, two blank lines between them.
        for (std::size_t k = 0; k < plan.panels.size(); ++k) {
          line.clear();
          if (k > 0) line += "\n\n";
          AppendPoints(line, thinner->Points(k));
          std::fwrite(line.data(), 1, line.size(), script);
        }
      }
      std::fputs("EOD\n", script);
      thinner.reset();
      if (separate) drawGrid(file, run - 1);
    };
    for (bool more = true; more && same && !std::ferror(script);) {
      switch (reader.Next()) {
        case ecoplot::Item::kHeader:
          endRun();
          ++run;
          rows = 0;
          same = same && run <= file.runs.size();
          break;
        case ecoplot::Item::kData: {
          RunPlan& plan = file.runs[run - 1];
          same = reader.Header().title == plan.header.title && reader.Header().columns == plan.header.columns;
          if (!same || plan.rows == 0) break;
          std::fprintf(script, "$run%zu << EOD\n", plan.block);
          std::size_t pixels = PixelsOf(rects);
          if (separate)
            pixels = PixelsOf(Grid(plan.panels.size(), separateColumns, {0, 0, width, kRowHeight}));
          plan.thinned = Thinned(plan.rows, pixels);
          if (plan.thinned) {
            std::vector<std::size_t> series;
            for (std::size_t k = 0; k < plan.panels.size(); ++k) series.push_back(ValueColumn(plan.header, k));
            thinner.emplace(pixels, plan.low, plan.high, std::move(series));
          }
          break;
        }
        case ecoplot::Item::kRow:
          same = ++rows <= file.runs[run - 1].rows;
          if (!same) break;
          if (thinner) {
            thinner->Add(reader.Values());
            break;
          }
          line.clear();
          for (const double v : reader.Values()) {
            if (!line.empty()) line += ' ';
            AppendValue(line, v);
          }
          line += '\n';
          std::fwrite(line.data(), 1, line.size(), script);
          break;
        case ecoplot::Item::kEnd:
          endRun();
          same = same && run == file.runs.size();
          more = false;
          break;
        case ecoplot::Item::kDamaged:
        case ecoplot::Item::kRefused:
        case ecoplot::Item::kUnreadable:
          same = false;
          break;
      }
    }
    if (!same) return Fail("eco-plot: %s changed while it was read; nothing is drawn\n", file.name);
  }
  if (!summary && !separate) {
    // A panel per column: a line for each run that has the column.
    for (std::size_t p = 0; p < panels.size(); ++p) {
      std::string plot;
      for (const DataFile& file : files)
        for (const RunPlan& plan : file.runs) {
          const auto at = std::find(plan.panels.begin(), plan.panels.end(), p);
          if (at == plan.panels.end()) continue;
          const auto k = static_cast<std::size_t>(at - plan.panels.begin());
          plot += plot.empty() ? "plot " : ", ";
          plot += "$run" + std::to_string(plan.block) +
                  (plan.thinned ? " index " + std::to_string(k) + " using 1:2"
                                : " using 1:" + std::to_string(ValueColumn(plan.header, k) + 1)) +
                  " with lines lw 1.5 " + LineStyle(lines == 1 ? p : plan.block - 1) + " notitle";
        }
      std::fputs(PanelFrame(rects[p], width, height, panels[p].title, panels[p].low, panels[p].high, panels[p].yLow,
                            panels[p].yHigh)
                     .c_str(),
                 script);
      std::fprintf(script, "%s\n", plot.c_str());
    }
  }
  std::fputs(LegendCommands(legend, strip, height).c_str(), script);
  std::fputs("unset multiplot\nunset output\n", script);
  switch (picture.Finish(png ? ecoplot::PictureKind::kPng : ecoplot::PictureKind::kSvg)) {
    case ecoplot::Drawn::kWhole:
      break;
    case ecoplot::Drawn::kFailed:
      return Fail("eco-plot: gnuplot failed to draw %s\n", output);
    case ecoplot::Drawn::kCutShort:
      return Fail("eco-plot: the picture gnuplot drew for %s is cut short (is the disk full?); it is not written\n",
                  output);
  }
  if (const int e = picture.Publish(output); e != 0)
    return Fail("eco-plot: cannot write %s: %s\n", output, std::strerror(e));
  std::printf("%s\n", output.c_str());
  return 0;
}
