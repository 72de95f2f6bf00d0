#include "app/eco_plot_script.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/cp437.hpp"

namespace ecoplot {

namespace {

// A text as a gnuplot string, and a value for gnuplot's data.
std::string Quoted(std::string_view s) { return GnuplotString(s); }
void AppendValue(std::string& out, double v) { AppendGnuplotNumber(out, v); }

// A data set of points for gnuplot's inline data.
void AppendPoints(std::string& out, const std::vector<Point>& points) {
  for (const Point& p : points) {
    AppendValue(out, p.x);
    out += ' ';
    AppendValue(out, p.y);
    out += '\n';
  }
}

// The styles of the lines. Colours far apart from each other: one per line
// of a panel (the same run has the same colour in every panel), or one per
// panel when each panel has a single line.
std::string Colour(std::size_t k) { return kLineColours[k % kLineColourCount]; }
// A run's line among all runs together (lines: the runs with rows), in
// panel p; in its own grid, value column k; in the legend.
std::string OverlayStyle(const RunPlan& plan, std::size_t p, std::size_t lines) {
  return "lw 1.5 " + LineStyle(lines == 1 ? p : plan.block - 1);
}
std::string GridStyle(const RunPlan& plan, std::size_t k) { return "lw 1.5 " + LineStyle(plan.panels[k]); }
std::string RunLegendStyle(const RunPlan& plan) { return "lines lw 1.5 " + LineStyle(plan.block - 1); }
// Several files drawn together, each a scenario: the runs of one file share
// the file's colour, so that the files tell apart however many runs each
// holds, and a file of many runs draws them thinner and lighter, so that its
// lines read as the spread of one scenario. A single file keeps a colour per
// run.
bool ColourByFile(const std::vector<DataFile>& files, const PlotOptions& o, std::size_t lines) {
  return files.size() > 1 && lines > 1 && !o.summary && !o.separate;
}
// From this many runs on, a file's lines are drawn thin and light.
constexpr std::size_t kManyRuns = 10;
// The line of a run of file f, which has `runs` runs with rows.
std::string FileStyle(std::size_t f, std::size_t runs) {
  if (runs <= 1) return "lw 1.5 " + LineStyle(f);
  if (runs < kManyRuns) return "lw 1 " + LineStyle(f);
  return "lw 0.75 " + LineStyle(f, 0.4);
}
// File f in the legend: its name (or label) once, in its full colour.
std::string FileLegendStyle(std::size_t f) { return "lines lw 1.5 " + LineStyle(f); }

// Group k's mean line and its band, in the panels and in the legend.
std::string MeanStyle(std::size_t k) { return "lw 2 " + LineStyle(k); }
std::string BandStyle(std::size_t k) { return "fs transparent solid 0.25 noborder lc rgb \"" + Colour(k) + "\""; }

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

// The datablock of group k: for each of its panels the mean line, then the
// band as one closed outline (its high edge forwards, its low edge
// backwards; points that are not numbers left out).
std::string SummaryBlock(const Group& g, std::size_t k, std::size_t panels) {
  std::string block = "$summary" + std::to_string(k + 1) + " << EOD\n";
  bool first = true;
  for (std::size_t p = 0; p < panels; ++p) {
    if (g.slot[p] == std::string::npos) continue;
    if (!first) block += "\n\n";
    first = false;
    AppendPoints(block, g.mean[p]);
    block += "\n\n";
    std::vector<Point> outline;
    for (const Point& q : g.high[p])
      if (std::isfinite(q.y)) outline.push_back(q);
    for (auto q = g.low[p].rbegin(); q != g.low[p].rend(); ++q)
      if (std::isfinite(q->y)) outline.push_back(*q);
    if (outline.empty()) outline.push_back({NAN, NAN});
    AppendPoints(block, outline);
  }
  return block + "EOD\n";
}

// The plot of panel p of the summary, and the range of its lines' values.
std::string SummaryPlot(const std::vector<Group>& groups, std::size_t p, double& yLow, double& yHigh) {
  std::string plot;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const Group& g = groups[k];
    if (g.slot[p] == std::string::npos) continue;
    for (const auto* points : {&g.mean[p], &g.low[p], &g.high[p]})
      for (const Point& q : *points)
        if (std::isfinite(q.y)) {
          yLow = std::min(yLow, q.y);
          yHigh = std::max(yHigh, q.y);
        }
    const std::string data = "$summary" + std::to_string(k + 1) + " index ";
    plot += plot.empty() ? "plot " : ", ";
    if (g.runs.size() > 1)
      plot += data + std::to_string(2 * g.slot[p] + 1) + " using 1:2 with filledcurves closed " + BandStyle(k) +
              " notitle, ";
    plot += data + std::to_string(2 * g.slot[p]) + " using 1:2 with lines " + MeanStyle(k) + " notitle";
  }
  return plot;
}

// What a run's datablock holds for value column k: its thinned data set k,
// or the column of its rows.
std::string RunSource(const RunPlan& plan, std::size_t k) {
  return plan.thinned ? " index " + std::to_string(k) + " using 1:2"
                      : " using 1:" + std::to_string(ValueColumn(plan.header, k) + 1);
}

}  // namespace

std::vector<LegendEntry> MakeLegend(const std::vector<DataFile>& files, const std::vector<Group>& groups,
                                    const PlotOptions& o, std::size_t lines) {
  std::vector<LegendEntry> legend;
  char levelText[32];
  std::snprintf(levelText, sizeof levelText, "%g%%", o.level * 100);
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const Group& g = groups[k];
    const std::string head = g.name.empty() ? "" : g.name + ": ";
    legend.push_back({head + "mean of " + std::to_string(g.runs.size()) + (g.runs.size() == 1 ? " run" : " runs"),
                      "lines " + MeanStyle(k)});
    if (g.runs.size() > 1)
      legend.push_back({head + (o.band == Band::kConfidence ? std::string(levelText) + " confidence band of the mean"
                                                            : std::string("lowest to highest")),
                        "filledcurves " + BandStyle(k)});
  }
  if (ColourByFile(files, o, lines)) {
    for (std::size_t f = 0; f < files.size(); ++f) {
      const std::size_t runs = files[f].RunsWithRows();
      if (runs == 0) continue;
      legend.push_back({files[f].Shown() + (runs > 1 ? " (" + std::to_string(runs) + " runs)" : std::string()),
                        FileLegendStyle(f)});
    }
    return legend;
  }
  if (!o.summary && !o.separate && lines > 1)
    for (std::size_t f = 0; f < files.size(); ++f)
      for (std::size_t r = 0; r < files[f].runs.size(); ++r)
        if (files[f].runs[r].rows > 0) legend.push_back({RunName(files, f, r), RunLegendStyle(files[f].runs[r])});
  return legend;
}

ScriptWriter::ScriptWriter(FILE* script, std::vector<DataFile>& files, const Panels& panels,
                           const PictureLayout& layout, const PlotOptions& o)
    : script_(script), files_(files), panels_(panels), layout_(layout), options_(o), top_(layout.height - kTitleHeight) {}

void ScriptWriter::Write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), script_); }

// The commands that place a panel in `at`, with its title and its ticks for
// the x range from low to high and the y range from yLow to yHigh.
void ScriptWriter::Frame(const Rect& at, const std::string& title, double low, double high, double yLow,
                         double yHigh) {
  char place[128];
  std::snprintf(place, sizeof place, "set origin %.6g,%.6g\nset size %.6g,%.6g\n", at.x / layout_.width,
                at.y / layout_.height, at.w / layout_.width, at.h / layout_.height);
  std::string g = place;
  g += "set title " + Quoted(title) + "\n";
  const Ticks ticks = PanelTicks(at, low, high, yLow, yHigh);
  char tics[96];
  std::snprintf(tics, sizeof tics, "set xtics %.17g\n", ticks.x);
  g += ticks.x > 0 ? tics : "set xtics autofreq\n";
  std::snprintf(tics, sizeof tics, "set ytics %.17g\n", ticks.y);
  g += ticks.y > 0 ? tics : "set ytics autofreq\n";
  Write(g);
}

void ScriptWriter::Preamble(const std::string& tempPath) {
  char terminal[96];
  std::snprintf(terminal, sizeof terminal, "set terminal %s size %.0f,%.0f\n", options_.png ? "pngcairo" : "svg",
                layout_.width, layout_.height);
  Write(terminal);
  Write("set output " + Quoted(tempPath) + "\n");
  // Texts are drawn as they stand: no markup of gnuplot's enhanced text.
  Write("set termoption noenhanced\n");
  Write("set multiplot title " + Quoted(FigureTitle(files_)) + " font \",12\"\n");
  Write("set grid\nset xlabel \"time\"\nset title font \",10\"\nset autoscale xfix\n"
        "set format x \"%g\"\nset format y \"%g\"\nset key off\n");
}

int ScriptWriter::Summaries(const std::vector<Group>& groups) {
  const std::vector<Panel>& panels = panels_.panels;
  for (std::size_t k = 0; k < groups.size(); ++k) Write(SummaryBlock(groups[k], k, panels.size()));
  for (std::size_t p = 0; p < panels.size(); ++p) {
    double yLow = INFINITY, yHigh = -INFINITY;
    const std::string plot = SummaryPlot(groups, p, yLow, yHigh);
    if (!Drawable(yLow, yHigh)) {
      std::fprintf(stderr, "eco-plot: --summary: the band of %s reaches beyond %g, more than an axis of the picture holds; nothing is drawn\n",
                   velk::Printable(panels[p].title).c_str(), kAxisLimit);
      return 2;
    }
    Frame(layout_.rects[p], panels[p].title, panels[p].low, panels[p].high, yLow, yHigh);
    Write(plot + "\n");
  }
  return 0;
}

void ScriptWriter::DrawGrid(const DataFile& file, std::size_t r) {
  const RunPlan& plan = file.runs[r];
  top_ -= SeparateHeight(plan, layout_);
  const std::vector<Rect> grid = SeparateGrid(plan, layout_, top_);
  const std::string name = RunName(files_, static_cast<std::size_t>(&file - files_.data()), r);
  const std::string data = "$run" + std::to_string(plan.block);
  for (std::size_t k = 0; k < plan.panels.size(); ++k) {
    const std::size_t column = ValueColumn(plan.header, k);
    Frame(grid[k], name + ": " + plan.header.columns[column], plan.low, plan.high, plan.yLow[k], plan.yHigh[k]);
    Write("plot " + data + RunSource(plan, k) + " with lines " + GridStyle(plan, k) + " notitle\n");
  }
  Write("undefine " + data + "\n");
}

// The second pass over one file: its runs' datablocks, each checked
// against what the first pass learnt of it.
class ScriptWriter::RunStream {
 public:
  RunStream(ScriptWriter& w, DataFile& file) : w_(w), file_(file) {}

  // Whether the file read as it did the first time.
  bool Stream(DataReader& reader) {
    for (bool more = true; more && same_ && !std::ferror(w_.script_);) {
      switch (reader.Next()) {
        case Item::kHeader:
          EndRun();
          ++run_;
          rows_ = 0;
          same_ = same_ && run_ <= file_.runs.size();
          break;
        case Item::kData:
          StartRun(reader.Header());
          break;
        case Item::kRow:
          Row(reader.Values());
          break;
        case Item::kEnd:
          EndRun();
          same_ = same_ && run_ == file_.runs.size();
          more = false;
          break;
        case Item::kDamaged:
        case Item::kRefused:
        case Item::kUnreadable:
          same_ = false;
          break;
      }
    }
    return same_;
  }

 private:
  void StartRun(const RunHeader& header) {
    RunPlan& plan = file_.runs[run_ - 1];
    same_ = header.title == plan.header.title && header.columns == plan.header.columns;
    if (!same_ || plan.rows == 0) return;
    w_.Write("$run" + std::to_string(plan.block) + " << EOD\n");
    const std::size_t pixels =
        w_.options_.separate ? PixelsOf(SeparateGrid(plan, w_.layout_, 0)) : PixelsOf(w_.layout_.rects);
    plan.thinned = Thinned(plan.rows, pixels);
    if (plan.thinned) {
      std::vector<std::size_t> series;
      for (std::size_t k = 0; k < plan.panels.size(); ++k) series.push_back(ValueColumn(plan.header, k));
      thinner_.emplace(pixels, plan.low, plan.high, std::move(series));
    }
  }

  void Row(const std::vector<double>& values) {
    same_ = ++rows_ <= file_.runs[run_ - 1].rows;
    if (!same_) return;
    if (thinner_) {
      thinner_->Add(values);
      return;
    }
    line_.clear();
    for (const double v : values) {
      if (!line_.empty()) line_ += ' ';
      AppendValue(line_, v);
    }
    line_ += '\n';
    w_.Write(line_);
  }

  void EndRun() {
    if (run_ == 0) return;
    const RunPlan& plan = file_.runs[run_ - 1];
    same_ = same_ && rows_ == plan.rows;
    if (!same_ || rows_ == 0) return;
    if (thinner_) {
      // One data set per value column, two blank lines between them.
      for (std::size_t k = 0; k < plan.panels.size(); ++k) {
        line_.clear();
        if (k > 0) line_ += "\n\n";
        AppendPoints(line_, thinner_->Points(k));
        w_.Write(line_);
      }
    }
    w_.Write("EOD\n");
    thinner_.reset();
    if (w_.options_.separate) w_.DrawGrid(file_, run_ - 1);
  }

  ScriptWriter& w_;
  DataFile& file_;
  std::size_t run_ = 0;  // the current run, counted from 1
  std::uint64_t rows_ = 0;
  bool same_ = true;
  std::optional<RunThinner> thinner_;
  std::string line_;
};

int ScriptWriter::StreamFile(DataFile& file) {
  const int source = file.Source();
  if (lseek(source, 0, SEEK_SET) != 0) return Fail("eco-plot: cannot read %s: %s\n", file.name, std::strerror(errno));
  DataReader reader(source, file.name);
  RunStream stream(*this, file);
  if (!stream.Stream(reader)) return Fail("eco-plot: %s changed while it was read; nothing is drawn\n", file.name);
  return 0;
}

int ScriptWriter::Runs() {
  for (DataFile& file : files_)
    if (const int rc = StreamFile(file); rc != 0) return rc;
  return 0;
}

void ScriptWriter::Overlay() {
  const bool byFile = ColourByFile(files_, options_, panels_.lines);
  for (std::size_t p = 0; p < panels_.panels.size(); ++p) {
    std::string plot;
    for (std::size_t f = 0; f < files_.size(); ++f) {
      const DataFile& file = files_[f];
      const std::size_t runs = byFile ? file.RunsWithRows() : 0;
      for (const RunPlan& plan : file.runs) {
        const auto at = std::find(plan.panels.begin(), plan.panels.end(), p);
        if (at == plan.panels.end()) continue;
        const auto k = static_cast<std::size_t>(at - plan.panels.begin());
        plot += plot.empty() ? "plot " : ", ";
        plot += "$run" + std::to_string(plan.block) + RunSource(plan, k) + " with lines " +
                (byFile ? FileStyle(f, runs) : OverlayStyle(plan, p, panels_.lines)) + " notitle";
      }
    }
    const Panel& panel = panels_.panels[p];
    Frame(layout_.rects[p], panel.title, panel.low, panel.high, panel.yLow, panel.yHigh);
    Write(plot + "\n");
  }
}

void ScriptWriter::Finish(const std::vector<LegendEntry>& legend, const LegendStrip& strip) {
  Write(LegendCommands(legend, strip, layout_.height));
  Write("unset multiplot\nunset output\n");
}

}  // namespace ecoplot
