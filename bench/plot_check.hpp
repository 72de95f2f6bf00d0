// The figures of eco-plot on a long recorded-data file: how long it takes to
// draw and how much memory eco-plot and its gnuplot take at their peaks.
#pragma once

#include <cstdint>
#include <string>

namespace velk_bench {

struct PlotFigures {
  bool measured = false;
  std::string note;          // why the figures are missing
  std::uint64_t bytes = 0;   // the data file's size
  std::uint64_t rows = 0;    // its data lines (one run)
  int columns = 0;           // the columns of a line, time included
  int runs = 0;              // how often it was drawn
  double seconds = 0;        // the median wall time of a drawing
  double ecoPlotMiB = 0;     // the largest peak resident set of eco-plot
  double gnuplotMiB = 0;     // and of gnuplot
};

// Generates the file in the scratch directory, draws it a few times with the
// built eco-plot and removes it again.
PlotFigures MeasurePlot();

}  // namespace velk_bench
