// eco-plot's script: the commands and the inline data that gnuplot gets to
// draw the picture. Everything from outside goes to gnuplot as data or as a
// quoted string (ecoplot::GnuplotString), never as a command.
//
// The lines' styles are chosen in one place (the Style functions of
// eco_plot_script.cpp): the colour of a run's line in the overlay, in its
// grid, and in the legend.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "app/eco_plot_layout.hpp"
#include "app/eco_plot_options.hpp"
#include "app/eco_plot_read.hpp"
#include "app/eco_plot_summary.hpp"

namespace ecoplot {

// The legend: a line per run when a panel holds more than one, or the mean
// and the band of each group (--summary).
std::vector<LegendEntry> MakeLegend(const std::vector<DataFile>& files, const std::vector<Group>& groups,
                                    const PlotOptions& o, std::size_t lines);

// Writes the script of one picture into `script`, part by part in the
// order gnuplot takes them. A part that refuses says why on standard error
// and returns the exit status; 0 lets the writing go on.
class ScriptWriter {
 public:
  ScriptWriter(FILE* script, std::vector<DataFile>& files, const Panels& panels, const PictureLayout& layout,
               const PlotOptions& o);

  // The terminal, the temporary output gnuplot writes to, the figure's
  // title and the settings every panel shares.
  void Preamble(const std::string& tempPath);
  // --summary: a datablock per group and a panel per column with the
  // groups' means and bands.
  int Summaries(const std::vector<Group>& groups);
  // The second pass over the data files: the rows of each run with rows
  // into its datablock (a long run's through its thinning), the files
  // reading as they did the first time; with --separate each run's grid
  // drawn as soon as its datablock is whole.
  int Runs();
  // All runs together: a panel per column, a line for each run that has it.
  void Overlay();
  // The legend's strip and the end of the picture.
  void Finish(const std::vector<LegendEntry>& legend, const LegendStrip& strip);

 private:
  class RunStream;
  int StreamFile(DataFile& file);
  void DrawGrid(const DataFile& file, std::size_t r);
  void Frame(const Rect& at, const std::string& title, double low, double high, double yLow, double yHigh);
  void Write(const std::string& text);

  FILE* script_;
  std::vector<DataFile>& files_;
  const Panels& panels_;
  const PictureLayout& layout_;
  const PlotOptions& options_;
  double top_;  // where the next run's grid starts (--separate)
};

}  // namespace ecoplot
