// The data side of velk-stats: the reader of results files, the grouping of
// their rows across replications, the statistics of each group, and the
// paired comparison of groups that differ in one set field.
//
// A results file is CSV with one header row, its columns and their order
// those of results/results_columns.hpp (files written before the batch
// means end at "time"). The set-field columns are those between "seed" and
// "kind", headed by the field's name; a row's cell is the value text it was
// run with. The reader takes the whole file and checks every row, so that a damaged file is
// refused as a whole with "line: reason" (the line a record starts on, or
// the line a fault of quoting is found on).
//
// A replication is known by its seed and its run number together. The rows
// of all files are grouped by (program, the factors' values, kind, name),
// the factors being the set fields but those of run control (NumberOfRuns,
// RunNumber: velk::IsRunControlField), so that the files of several seeds,
// and a set extended later with --run, pool into one group. Each group
// holds one mean per replication.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "results/replication_summary.hpp"
#include "results/results_columns.hpp"

namespace velkstats {

using Kind = velk::ResultKind;

// The kind as the files and the output write it.
inline std::string_view KindName(Kind kind) { return velk::ResultKindName(kind); }

// One row of a results file, with what grouping needs of it; the other
// number columns are only checked.
struct ResultRow {
  std::uint64_t line = 0;  // the line the record starts on, counted from 1
  std::string program;
  std::uint64_t run = 0;
  std::uint64_t seed = 0;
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

// The CSV text of a file as the readers take it: without a UTF-8 byte-order
// mark at its start and without the line ends after its last record, which
// editors and spreadsheet programs leave (a file saved as "UTF-8 with BOM",
// a blank line at the end), so that such a file reads as the one written.
std::string_view CsvText(std::string_view bytes);

// A text from a file as a message shows it: in double quotes, its control
// characters written out, cut after 60 bytes.
std::string Quoted(std::string_view text);

// What a group's run means give, and how (results/replication_summary.hpp).
using velk::Summarise;
using velk::Summary;

// The names of the output's columns, set fields aside: program, the set
// fields, kind, name, then the figures of a group or of a comparison.
inline constexpr std::array<std::string_view, 3> kGroupColumns = {"program", "kind", "name"};
inline constexpr std::array<std::string_view, 6> kFigureColumns = {"runs", "mean", "sd", "half_width", "min", "max"};
inline constexpr std::array<std::string_view, 4> kPairColumns = {"pairs", "mean_difference", "sd", "half_width"};

// One line of the output.
struct GroupLine {
  std::string program;
  std::vector<std::optional<std::string>> values;  // per column of Table::setNames; none: not set
  Kind kind = Kind::kTally;
  std::string name;
  Summary summary;
};

struct Table {
  std::vector<std::string> setNames;  // every factor of every file, in first-seen order
  std::vector<GroupLine> lines;
};

// One line of a paired comparison: the statistic of a group whose compared
// field holds `value`, against the group that differs from it in the
// baseline value alone. Its summary is that of the differences (value
// minus baseline) of the replications both have: n is the pairs.
struct PairLine {
  std::string program;
  std::vector<std::optional<std::string>> values;  // per column of PairTable::setNames
  std::string value;
  Kind kind = Kind::kTally;
  std::string name;
  Summary summary;
};

struct PairTable {
  std::vector<std::string> setNames;  // the factors but the compared one
  std::string field, baseline;
  std::vector<PairLine> lines;
};

// A comparison, or why there is none ("--compare: ...", one line).
struct Paired {
  PairTable table;
  std::string error;
};

// Collects the rows of results files into groups. Within a group a
// replication (seed and run) counts once: the first row of it counts, and
// the rows that repeat it are left out, with one warning for the group. A
// run without a mean is left out with a warning too.
class Grouping {
 public:
  // Adds the rows of a file read without error; `file` names it in warnings.
  void Add(const ResultsFile& results, const std::string& file);

  // The groups in the output's order: by program (byte order), then by the
  // factors in the table's column order (not set first, numbers by value
  // and before other texts, texts in byte order), then by kind (tally,
  // time-average, recorded), then by name in the order names were first
  // seen. A group of one replication gets a warning.
  Table Finish(double level);

  // Each group whose `field` holds a value other than the baseline against
  // the group with the baseline and the same other factors, pairing their
  // replications by seed and run. The baseline is the value given, or else
  // the first of the field's values in the groups' order. A replication
  // without its partner is left out (one warning a line, naming the first
  // few), and so are the rows of files without the field's column (one
  // warning a file). Refused: a field that is no factor of the files, a
  // baseline no row holds, a field with one value alone.
  Paired Compare(const std::string& field, const std::optional<std::string>& baseline, double level);

  // One line each, without the program's name or a line end, in the order found.
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  struct Replication {
    std::uint64_t seed = 0, run = 0;
    auto operator<=>(const Replication&) const = default;
  };
  struct Entry {
    std::string file;  // as messages show it
    std::uint64_t line = 0;
    std::optional<double> mean;
  };
  struct Group {
    std::string program;
    std::vector<std::pair<std::string, std::string>> set;  // the factors, sorted by name
    Kind kind = Kind::kTally;
    std::string name;
    std::size_t nameOrder = 0;
    std::map<Replication, Entry> runs;  // the first row of each replication
    std::size_t repeats = 0;            // the rows left out as repeats
    std::string firstRepeat;            // the first of them, for the warning
  };
  using Key = std::tuple<std::string, std::vector<std::pair<std::string, std::string>>, Kind, std::string>;

  static std::string Describe(const Group& g);
  static std::vector<double> Means(const Group& g);
  // The value of a factor in a group; none where it is not set.
  static std::optional<std::string> ValueOf(const Group& g, const std::string& name);
  // The groups' indices in the output's order, and the warnings of repeats
  // for each of them in that order.
  std::vector<std::size_t> Order() const;
  void WarnRepeats(const std::vector<std::size_t>& order);

  std::vector<std::string> setNames_;  // the factors, in first-seen order
  std::vector<std::pair<std::string, std::vector<std::string>>> files_;  // each file and its set fields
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

// A comparison in the same two forms. Its columns: program, the other
// factors, the compared field (its value), kind, name, pairs,
// mean_difference, sd, half_width.
std::string FormatText(const PairTable& table);
std::string FormatCsv(const PairTable& table);

// The whole contents of a file, or the error number that kept it from being
// read (in error).
std::optional<std::string> ReadAll(const std::string& path, int& error);

}  // namespace velkstats
