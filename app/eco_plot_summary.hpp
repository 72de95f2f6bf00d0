// eco-plot --summary: each file's replications (or, when every file holds
// one run, the runs of all of them: the tasks of a job array) drawn as one
// mean line with a band, worked out here before anything is drawn.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "app/eco_plot_options.hpp"
#include "app/eco_plot_read.hpp"
#include "app/plot_data.hpp"
#include "results/replication_summary.hpp"

namespace ecoplot {

// Replications drawn as one mean line with a band.
struct Group {
  std::string name;  // in the legend; "" for the only group
  std::string what;  // in messages: the file, or the files
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // (file, run) of the runs with rows
  // Per panel: its data sets in the group's datablock (npos: no run of the
  // group has the column), the mean line and the band's edges.
  std::vector<std::size_t> slot;
  std::vector<std::vector<Point>> mean, low, high;
};

// The groups of the runs with rows, without their lines.
std::vector<Group> MakeGroups(const std::vector<DataFile>& files);

// Reads the runs of a group side by side, a row of each at a time, each
// with a reader of its own at its place in its file, so that memory does not
// grow with the rows: row i of every run must be at the same time, and the
// mean and the band at that time go to the group's lines (through the
// thinning for a long run). Runs of different lengths are drawn as far as
// the shortest goes, with a note. 0, or the exit status with `message`.
int Summarise(const std::vector<DataFile>& files, std::size_t panelCount, Band band,
              velk::StudentQuantiles& quantile, std::size_t pixels, Group& g, std::string& message);

}  // namespace ecoplot
