// velk-stats: statistics across replications. Reads results files (written
// by a program's --results), groups their rows by program, factors (the set
// fields but NumberOfRuns and RunNumber), kind and name, pooling the
// replications (seed and run) of every file, and prints for each group the
// number of runs, the mean and the sample standard deviation of the run
// means, the half-width of a Student-t confidence interval and the smallest
// and largest run mean. With --compare FIELD it pairs instead the
// replications of each value of FIELD with those of the baseline value by
// seed and run, and prints the mean difference of each statistic with its
// interval. Every file is read and checked before anything is written: a
// damaged one writes nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/results_table.hpp"
#include "app/stats_plot.hpp"
#include "base/cp437.hpp"

namespace {

const std::string kUsage =
    std::string("Usage: velk-stats [--level P] [--csv] [--compare FIELD [--baseline VALUE]] FILE...\n") + "       " +
    statsplot::kSynopsis + "\n";
constexpr const char* kHelp =
    "Statistics across replications: groups the rows of results files by program,\n"
    "set fields (NumberOfRuns and RunNumber aside), kind and name, pooling the\n"
    "replications (seed and run) of all files, and prints per group the number of\n"
    "runs, the mean and sample standard deviation of the run means, the half-width\n"
    "of a two-sided Student-t confidence interval at level P (default 0.95), and\n"
    "their min and max.\n"
    "--compare FIELD pairs the runs of each value of FIELD with those of the\n"
    "baseline (--baseline VALUE, or else FIELD's first value) by seed and run, and\n"
    "prints per statistic the pairs, the mean difference, its sd and half-width.\n"
    "--csv writes CSV instead of a table.\n"
    "--plot FIELD -o FILE.svg|FILE.png draws the means and intervals against FIELD.\n"
    "Exit status: 0 all well; 1 warnings given (the table is still written); 2 a usage\n"
    "error, a file unreadable or damaged (nothing is written), or output not written.\n";
constexpr double kDefaultLevel = 0.95;


std::optional<double> ParseLevel(std::string_view s) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !(v > 0 && v < 1)) return std::nullopt;
  return v;
}

int Usage(const std::string& why) {
  std::fprintf(stderr, "velk-stats: %s\n%s", why.c_str(), kUsage.c_str());
  return 2;
}

// A refusal of one line.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "velk-stats: %s\n", why.c_str());
  return 2;
}

// The value of option `name` at argv[i], given as "--name=VALUE" or as
// "--name VALUE" (which takes the next argument); none when it is missing.
std::optional<std::string> OptionValue(const std::string& name, int& i, int argc, char** argv) {
  const std::string a = argv[i];
  if (a != name) return a.substr(name.size() + 1);
  if (i + 1 < argc) return std::string(argv[++i]);
  return std::nullopt;
}

bool IsOption(const std::string& a, const std::string& name) { return a == name || a.rfind(name + "=", 0) == 0; }

}  // namespace

int main(int argc, char** argv) {
  double level = kDefaultLevel;
  bool csv = false;
  bool options = true;
  std::optional<std::string> compare, baseline;
  std::vector<std::string> files;
  statsplot::Options picture;  // --plot FIELD -o FILE [--name NAME]... [--reference FILE]...
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (!options || a.empty() || a[0] != '-' || a == "-") {
      files.push_back(a);
    } else if (a == "--") {
      options = false;
    } else if (a == "-h" || a == "--help") {
      std::printf("%s%s", kUsage.c_str(), kHelp);
      return 0;
    } else if (a == "--csv") {
      csv = true;
    } else if (IsOption(a, "--level")) {
      const auto value = OptionValue("--level", i, argc, argv);
      if (!value) return Usage("--level needs a value");
      const auto p = ParseLevel(*value);
      if (!p) return Usage("--level takes a number between 0 and 1 (both excluded), not " + velkstats::Quoted(*value));
      level = *p;
    } else if (IsOption(a, "--compare")) {
      // No set field's name is empty or begins with "--": such a value is
      // the next option, and FIELD is missing.
      compare = OptionValue("--compare", i, argc, argv);
      if (!compare || compare->empty() || compare->rfind("--", 0) == 0)
        return Refuse("--compare needs the name of a set field (--compare FIELD)");
    } else if (IsOption(a, "--baseline")) {
      baseline = OptionValue("--baseline", i, argc, argv);
      if (!baseline) return Refuse("--baseline needs a value of the compared field (--baseline VALUE)");
    } else if (const int taken = statsplot::TakeOption(argc, argv, i, picture); taken != 0) {
      if (taken < 0) return 2;
    } else {
      return Usage("unknown option " + velkstats::Quoted(a));
    }
  }
  if (files.empty()) return Usage("no results file given");
  if (baseline && !compare) return Refuse("--baseline goes with --compare FIELD");
  // --plot draws the groups instead of writing their table (app/stats_plot).
  if (picture.Given())
    return compare ? Refuse("--plot and --compare do not go together") : statsplot::Main(picture, files, level, csv);

  velkstats::Grouping grouping;
  bool damaged = false;
  for (const std::string& file : files) {
    const std::string shown = velk::Printable(file);
    int error = 0;
    const auto bytes = velkstats::ReadAll(file, error);
    if (!bytes) {
      std::fprintf(stderr, "velk-stats: cannot read %s: %s\n", shown.c_str(), std::strerror(error));
      damaged = true;
      continue;
    }
    const velkstats::ResultsFile results = velkstats::ReadResults(*bytes);
    if (!results.ok()) {
      std::fprintf(stderr, "velk-stats: %s:%s\n", shown.c_str(), results.error.c_str());
      damaged = true;
      continue;
    }
    grouping.Add(results, file);
  }
  if (damaged) return 2;

  std::string out;
  if (compare) {
    const velkstats::Paired paired = grouping.Compare(*compare, baseline, level);
    if (!paired.error.empty()) return Refuse(paired.error);
    out = csv ? velkstats::FormatCsv(paired.table) : velkstats::FormatText(paired.table);
  } else {
    const velkstats::Table table = grouping.Finish(level);
    out = csv ? velkstats::FormatCsv(table) : velkstats::FormatText(table);
  }
  for (const std::string& w : grouping.Warnings()) std::fprintf(stderr, "velk-stats: %s\n", w.c_str());
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "velk-stats: cannot write the output: %s\n", std::strerror(errno));
    return 2;
  }
  return grouping.Warnings().empty() ? 0 : 1;
}
