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
//
// Its phases, each a file of its own: the command line (eco_plot_options),
// the reading (eco_plot_read), the layout (eco_plot_layout), the summary of
// replications (eco_plot_summary) and the script (eco_plot_script).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/eco_plot_layout.hpp"
#include "app/eco_plot_options.hpp"
#include "app/eco_plot_read.hpp"
#include "app/eco_plot_script.hpp"
#include "app/eco_plot_summary.hpp"
#include "app/plot_data.hpp"

namespace {

using namespace ecoplot;

// The summaries are worked out before anything is drawn: runs recorded at
// different times refuse the plot.
int SummariseGroups(const std::vector<DataFile>& files, const Panels& panels, const PictureLayout& layout,
                    const PlotOptions& o, std::vector<Group>& groups) {
  velk::StudentQuantiles quantile(o.level);
  for (Group& g : groups) {
    std::string message;
    const int rc = Summarise(files, panels.panels.size(), o.band, quantile, PixelsOf(layout.rects), g, message);
    if (rc != 0) {
      std::fputs(message.c_str(), stderr);
      return rc;
    }
  }
  return 0;
}

// Starts gnuplot on a temporary file beside the output.
int StartPicture(GnuplotPicture& picture, const std::string& folder, const PlotOptions& o, std::size_t files) {
  // The data files hold descriptors up to the limit: the temporary file and
  // gnuplot's pipe may find none left.
  const auto outOfFiles = [&](int e) { return std::string(std::strerror(e)) + ": " + OpenFilesAdvice(files); };
  if (const int e = picture.MakeTemporary(folder); e != 0)
    return Fail("eco-plot: cannot write %s: %s\n", o.output,
                e == EMFILE || e == ENFILE ? outOfFiles(e) : std::string(std::strerror(e)));
  const int started = picture.Start();
  if (started == EMFILE || started == ENFILE) return Fail("eco-plot: cannot run gnuplot: %s\n", outOfFiles(started));
  if (started != 0)
    return Fail("eco-plot: cannot run gnuplot (%s); install it, for example with: apt-get install gnuplot-nox\n",
                std::strerror(started));
  return 0;
}

// Waits for gnuplot and puts the picture in its place.
int PublishPicture(GnuplotPicture& picture, const PlotOptions& o) {
  switch (picture.Finish(o.png ? PictureKind::kPng : PictureKind::kSvg)) {
    case Drawn::kWhole:
      break;
    case Drawn::kFailed:
      return Fail("eco-plot: gnuplot failed to draw %s\n", o.output);
    case Drawn::kCutShort:
      return Fail("eco-plot: the picture gnuplot drew for %s is cut short (is the disk full?); it is not written\n",
                  o.output);
  }
  if (const int e = picture.Publish(o.output); e != 0)
    return Fail("eco-plot: cannot write %s: %s\n", o.output, std::strerror(e));
  std::printf("%s\n", o.output.c_str());
  return 0;
}

int Draw(std::vector<DataFile>& files, const PlotOptions& o) {
  std::string folder;
  if (const int rc = OpenDataFiles(files, o.output, folder); rc != 0) return rc;
  if (const int rc = ReadRuns(files); rc != 0) return rc;
  Panels panels;
  if (const int rc = PlanPanels(files, panels); rc != 0) return rc;
  std::vector<Group> groups;
  if (o.summary) groups = MakeGroups(files);
  const std::vector<LegendEntry> legend = MakeLegend(files, groups, o, panels.lines);
  const LegendStrip strip = PlanLegend(legend);
  const PictureLayout layout = PlanPicture(files, panels, o.separate, strip);
  if (const int rc = SummariseGroups(files, panels, layout, o, groups); rc != 0) return rc;

  GnuplotPicture picture;
  if (const int rc = StartPicture(picture, folder, o, files.size()); rc != 0) return rc;
  ScriptWriter script(picture.Script(), files, panels, layout, o);
  script.Preamble(picture.TemporaryPath());
  if (o.summary) {
    if (const int rc = script.Summaries(groups); rc != 0) return rc;
  } else {
    if (const int rc = script.Runs(); rc != 0) return rc;
    if (!o.separate) script.Overlay();
  }
  script.Finish(legend, strip);
  return PublishPicture(picture, o);
}

}  // namespace

int main(int argc, char** argv) {
  RaiseOpenFileLimit();
  PlotOptions options;
  if (const auto stop = ParsePlotCommandLine(argc, argv, options)) return *stop;
  std::vector<DataFile> files;
  const FilesGuard filesGuard{files};
  for (const FileArgument& f : options.files) {
    files.emplace_back();
    files.back().name = f.name;
    files.back().label = f.label;
  }
  return Draw(files, options);
}
