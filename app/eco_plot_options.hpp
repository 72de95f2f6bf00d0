// eco-plot's command line: one table of its options drives the parser and
// the usage lines that --help and every refusal print.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ecoplot {

// What the band around the mean of replications shows (--band).
enum class Band { kMinMax, kConfidence };

// A data file named on the command line, with its --label ("": none).
struct FileArgument {
  std::string name, label;
};

struct PlotOptions {
  std::vector<FileArgument> files;
  std::string output;  // -o, or the default made from the data file's name
  bool separate = false, summary = false;
  Band band = Band::kMinMax;
  double level = 0.95;
  bool png = false;  // the output is a .png picture (else .svg)
};

// Parses the command line into o and checks the names it gives; an exit
// status when eco-plot must stop here (after --help, or a refusal said on
// standard error).
std::optional<int> ParsePlotCommandLine(int argc, char** argv, PlotOptions& o);

// The usage lines.
std::string PlotUsage();

}  // namespace ecoplot
