// eco-plot's reading: the data files opened (a stream copied aside as it is
// read), the first pass over each that learns its runs, and the names runs
// go by in the picture and in messages.
//
// A step that refuses says why on standard error where it finds the fault
// and returns eco-plot's exit status; 0 lets eco-plot go on.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/eco_plot_options.hpp"
#include "app/plot_data.hpp"

namespace ecoplot {

// What the first pass over a data file learnt of one run.
struct RunPlan {
  RunHeader header;
  std::uint64_t rows = 0;
  // The smallest and the largest finite time of its rows (low > high: none),
  // and of each value column's finite values.
  double low = INFINITY, high = -INFINITY;
  std::vector<double> yLow, yHigh;
  // Where its ";$HEADER" line is, for a reader that reads it alone.
  DataReader::Start start;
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
  int copy = -1;        // the copy of a stream, read the second time
  bool stream = false;  // a pipe, a fifo, a terminal: read once only
  std::vector<RunPlan> runs;
  int Source() const { return copy >= 0 ? copy : fd; }
  const std::string& Shown() const { return label.empty() ? name : label; }
  std::size_t RunsWithRows() const;
};

// Closes the data files and their copies on the way out of main.
struct FilesGuard {
  std::vector<DataFile>& files;
  ~FilesGuard();
};

// The value columns of a run: every column after the time column, or the
// time column itself when it is the only one.
std::size_t ValueColumns(const RunHeader& h);
// The column of the header (counted from 0) that value column k draws.
std::size_t ValueColumn(const RunHeader& h, std::size_t k);

// A run's name in a legend or a panel's title: "run 3" for a run of the only
// file, the file's name (or its label) for the only run of one of several
// files, both otherwise. Runs are counted in their file from 1, those left
// out included. Messages name the file itself (`labelled` false).
std::string RunName(const std::vector<DataFile>& files, std::size_t f, std::size_t r, bool labelled = true);

// fmt (a message of eco-plot) with a and b on standard error; 1.
int Fail(const char* fmt, const std::string& a, const std::string& b = "");

// Every data file stays open from the first pass to the end, for the
// summary reads the runs of a job array's files side by side; so the soft
// limit of open files (often 1024) is raised to the hard one, as any
// process may, before they are opened.
void RaiseOpenFileLimit();
// What to do when the data files are more than may be open at once.
std::string OpenFilesAdvice(std::size_t files);

// Opens the data files, refusing one that is the output itself, and finds
// the output's folder (resolved, in folder), where a stream's copy is made.
int OpenDataFiles(std::vector<DataFile>& files, const std::string& output, std::string& folder);

// The first pass: is each file whole, and which runs have rows?
int ReadRuns(std::vector<DataFile>& files);

}  // namespace ecoplot
