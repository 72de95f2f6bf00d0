// velk-stats --plot: the picture of replications summed up. Each statistic's
// mean and the confidence interval of it are drawn against one set field
// (the swept factor) on the x axis: a panel per statistic, a line with error
// bars per scenario (the values of the other set fields), and reference
// lines read from CSV files of points beside them. The rows come from
// results files, summed up by velk-stats' own grouping, or from velk-stats'
// CSV output as it stands; the picture itself takes rows already summed up,
// whatever made them.
//
// gnuplot draws it as eco-plot has it draw (app/plot_data.hpp): the script
// on its standard input, every text from outside as an escaped string drawn
// as plain text, the numbers inline, and the picture written into a
// temporary file beside the output and renamed onto it once whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace statsplot {

// The usage line of --plot, after "Usage: " or its indent.
inline constexpr const char* kSynopsis =
    "velk-stats --plot FIELD -o FILE.svg|FILE.png [--name NAME]... [--reference FILE.csv]... [--level P] FILE...";

// One group of replications summed up: a point of the picture.
struct Row {
  std::string program;
  std::vector<std::optional<std::string>> values;  // per set field of Rows::setNames; none: not set
  std::string kind;                                // tally, time-average or recorded
  std::string name;
  std::size_t n = 0;                // the replications
  std::optional<double> mean;       // none: no replication had a mean
  std::optional<double> half;       // the interval's half-width; none for fewer than 2
};

struct Rows {
  std::vector<std::string> setNames;
  std::vector<Row> rows;
};

// What the command line asks of the picture.
struct Options {
  std::optional<std::string> field;   // --plot FIELD
  std::optional<std::string> output;  // -o FILE
  std::vector<std::string> names;     // --name NAME: the statistics drawn (all when none)
  std::vector<std::string> references;  // --reference FILE
  bool Given() const { return field || output || !names.empty() || !references.empty(); }
};

// Takes the picture's option at argv[i], with its value (i is moved onto
// it): 1 when taken, 0 when argv[i] is none of them, -1 for a usage error,
// whose message has been written (exit status 2).
int TakeOption(int argc, char** argv, int& i, Options& options);

// velk-stats with the picture's options: reads `files` (results files, or
// velk-stats' CSV output, told apart by their headers), sums up results
// files at `level` and draws the picture. Its exit status: 0, 1 when
// warnings were given (the picture is still drawn), 2 for a usage error, a
// file unreadable or damaged, a refused picture or one gnuplot did not draw.
int Main(const Options& options, const std::vector<std::string>& files, double level, bool csv);

}  // namespace statsplot
