// The data side of velk-stats: the reader of results files, the grouping of
// their rows across replications and the statistics of each group.
//
// A results file is CSV with one header row:
//   program, run, seed, <set fields...>, kind, name, count, mean, sd, min, max, time
// The set-field columns are those between "seed" and "kind", headed by the
// field's name; a row's cell is the value text it was run with. The reader
// takes the whole file and checks every row, so that a damaged file is
// refused as a whole with "line: reason" (the line a record starts on, or
// the line a fault of quoting is found on).
//
// The rows of all files are grouped by (program, the set fields' values,
// kind, name); each group collects the runs' means, one per run number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace velkstats {

enum class Kind { kTally, kTimeAverage, kRecorded };

// The kind as the files and the output write it.
std::string_view KindName(Kind kind);

// One row of a results file, with what grouping needs of it; the other
// number columns are only checked.
struct ResultRow {
  std::uint64_t line = 0;  // the line the record starts on, counted from 1
  std::string program;
  std::uint64_t run = 0;
  std::vector<std::string> values;  // the set fields' cells, in the header's order
  Kind kind = Kind::kTally;
  std::string name;
  std::optional<double> mean;  // empty cell: undefined
};

struct ResultsFile {
  std::vector<std::string> setNames;  // the set-field columns, in the header's order
  std::vector<ResultRow> rows;
  std::string error;  // empty when read; else "line: reason"
  bool ok() const { return error.empty(); }
};

// Reads the bytes of a whole results file.
ResultsFile ReadResults(std::string_view bytes);

// A text from a file as a message shows it: in double quotes, its control
// characters written out, cut after 60 bytes.
std::string Quoted(std::string_view text);

// What a group's run means give.
struct Summary {
  std::size_t n = 0;           // the runs with a mean
  std::optional<double> mean;  // none when n is 0
  std::optional<double> sd;    // the sample standard deviation; none when n < 2
  std::optional<double> half;  // the half-width of the interval; none when n < 2
  std::optional<double> min, max;
};

// The upper (1 - level) / 2 point of Student's t distribution with `freedom`
// degrees of freedom (freedom >= 1, 0 < level < 1): a confidence interval's
// half-width at `level` is this times sd / sqrt(n), with n - 1 degrees.
double StudentQuantile(double freedom, double level);

// The mean, sample standard deviation, min and max of `means`, and the
// half-width t * sd / sqrt(n) of the two-sided Student-t confidence interval
// at `level` (0 < level < 1) with n - 1 degrees of freedom. A figure beyond
// the range of a double is none.
Summary Summarise(const std::vector<double>& means, double level);

// One line of the output.
struct GroupLine {
  std::string program;
  std::vector<std::optional<std::string>> values;  // per column of Table::setNames; none: not set
  Kind kind = Kind::kTally;
  std::string name;
  Summary summary;
};

struct Table {
  std::vector<std::string> setNames;  // every set field of every file, in first-seen order
  std::vector<GroupLine> lines;
};

// Collects the rows of results files into groups. Within a group a run
// number counts once: a second row of it is left out with a warning. A run
// without a mean is left out with a warning too.
class Grouping {
 public:
  // Adds the rows of a file read without error; `file` names it in warnings.
  void Add(const ResultsFile& results, const std::string& file);

  // The groups in the output's order: by program (byte order), then by the
  // set fields in the table's column order (not set first, numbers by value
  // and before other texts, texts in byte order), then by kind (tally,
  // time-average, recorded), then by name in the order names were first
  // seen. A group of one replication gets a warning.
  Table Finish(double level);

  // One line each, without the program's name or a line end, in the order found.
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  struct Where {
    std::string file;
    std::uint64_t line = 0;
  };
  struct Group {
    std::string program;
    std::vector<std::pair<std::string, std::string>> set;  // sorted by name
    Kind kind = Kind::kTally;
    std::string name;
    std::size_t nameOrder = 0;
    std::map<std::uint64_t, Where> runs;
    std::vector<double> means;
  };
  using Key = std::tuple<std::string, std::vector<std::pair<std::string, std::string>>, Kind, std::string>;

  static std::string Describe(const Group& g);

  std::vector<std::string> setNames_;
  std::map<std::tuple<std::string, Kind, std::string>, std::size_t> nameOrder_;
  std::map<Key, std::size_t> index_;
  std::vector<Group> groups_;
  std::vector<std::string> warnings_;
};

// The table as fixed-width text: a header line and one line per group, texts
// left-aligned with their control characters written out, numbers
// right-aligned with 6 significant digits; a figure that is none is blank.
std::string FormatText(const Table& table);
// The table as CSV (quoted as the results files are, LF line ends): a header
// row and one row per group, numbers in their shortest exact form; a figure
// that is none, and a set field that is not set, is an empty cell.
std::string FormatCsv(const Table& table);

}  // namespace velkstats
