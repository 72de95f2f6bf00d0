/*
 * Turns the bytes of results files into checked rows, pools the rows into groups, and writes
 * either a table of the groups' statistics or a table of paired differences, as aligned text or
 * CSV. ReadResults pulls records from CsvReader and gives a ResultsFile, which Grouping::Add folds
 * into groups_, with index_ finding a row's group. Finish and Compare read what the Add calls have
 * gathered, so they come after the last of them, and their own warnings join those of Add in
 * warnings_. The order of the Add calls matters: the first row of a replication is the one kept,
 * and names and set fields are listed as first seen.
 */
#include "app/results_table.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <set>
#include <system_error>
#include <utility>

#include "base/cp437.hpp"
#include "base/csv.hpp"

namespace velkstats {

namespace {

using velk::ResultsCell;
using velk::ResultsColumn;
// The index counts from the kind column, so it applies to `rest` in ReadResults and not to the
// whole record.
constexpr std::size_t At(ResultsColumn c) { return velk::ResultsColumnIndex(c); }

// The records of a CSV text (RFC 4180: fields separated by commas, quoted
// fields with their quotes doubled), each ended by LF, CR LF, or the end of
// the text.
class CsvReader {
 public:
  explicit CsvReader(std::string_view bytes) : bytes_(bytes) {}

  // The next record's fields; false at the end of the text, or on damage
  // with Error() set.
  bool Next(std::vector<std::string>& fields) {
    // A blank line is not skipped: it gives a record of one empty field, which ReadResults then
    // refuses for its field count.
    fields.clear();
    if (at_ >= bytes_.size()) return false;
    recordLine_ = line_;
    // The string was moved into `fields` on the last pass; clear() brings it back to a known empty
    // state before it is used again.
    for (std::string field;; field.clear()) {
      if (Peek() == '"') {
        // Kept because line_ has run on to the end of the text by the time an unclosed quote is
        // noticed.
        const std::uint64_t opened = line_;
        ++at_;
        for (;;) {
          if (at_ >= bytes_.size()) return Fail(opened, "a quoted field that is never closed");
          const char c = bytes_[at_++];
          if (c == '"') {
            // A quote followed by another stands for one quote: "a""b" reads as a"b, the second of
            // the pair being stepped over and the first appended below.
            if (Peek() != '"') break;
            ++at_;
          } else if (c == '\n') {
            // Line ends inside quotes belong to the field but still count, so that later messages
            // give the right line of the file.
            ++line_;
          }
          field += c;
        }
        if (at_ < bytes_.size() && Peek() != ',' && !AtLineEnd())
          return Fail(line_, "text after the closing quote of a field");
      } else {
        // The bound is tested apart from Peek(), which gives '\0' at the end and cannot be told
        // from a NUL byte in the text.
        for (; at_ < bytes_.size() && Peek() != ',' && !AtLineEnd(); ++at_) {
          const char c = bytes_[at_];
          if (c == '"') return Fail(line_, "a quote inside an unquoted field");
          // The loop has already stopped at a CR LF, so this is a CR with no LF behind it, the
          // last byte of the text included.
          if (c == '\r') return Fail(line_, "a carriage return outside a quoted field");
          field += c;
        }
      }
      fields.push_back(std::move(field));
      // A comma as the last byte still opens a field: for "a," the loop goes round once more,
      // pushes an empty field and returns here with two.
      if (at_ >= bytes_.size()) return true;
      if (Peek() == ',') {
        ++at_;
        continue;
      }
      // Peek() can be '\r' here only as the start of CR LF, so two bytes are stepped over; a lone
      // LF takes one.
      at_ += Peek() == '\r' ? 2 : 1;
      ++line_;
      return true;
    }
  }

  std::uint64_t RecordLine() const { return recordLine_; }
  const std::string& Error() const { return error_; }

 private:
  char Peek() const { return at_ < bytes_.size() ? bytes_[at_] : '\0'; }
  bool AtLineEnd() const {
    return Peek() == '\n' || (Peek() == '\r' && at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '\n');
  }
  // Moving to the end of the text makes each later Next() return false, so a caller's loop stops,
  // and Error() tells damage from a plain end.
  bool Fail(std::uint64_t line, const char* why) {
    error_ = std::to_string(line) + ": " + why;
    at_ = bytes_.size();
    return false;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  std::uint64_t line_ = 1;
  // The line the current record starts on; line_ may be further on when a quoted field spans
  // lines.
  std::uint64_t recordLine_ = 0;
  std::string error_;
};

// The whole text must be used up: "12x" stops short of the end, "-1" has a sign that an unsigned
// parse does not take, and 18446744073709551616 is one too large. Each gives none, as does an
// empty text.
std::optional<std::uint64_t> ParseWhole(std::string_view s) {
  std::uint64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// A finite number written as std::to_chars writes one (no blanks, no '+').
std::optional<double> ParseNumber(std::string_view s) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // std::from_chars also accepts "inf" and "nan", hence the test for a finite value.
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The characters of a UTF-8 text: the bytes that do not continue one.
std::size_t Width(std::string_view s) {
  // A continuing byte has 10 as its top two bits. "é" is C3 A9: C3 counts, A9 does not, so the
  // width is 1.
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A figure in its shortest form that reads back as the same double.
std::string Shortest(double v) { return velk::CsvNumber(v); }

// Writes 1234567 as 1.23457e+06. Six digits with sign, point and exponent stay well within 32
// bytes, so the result's error code is not looked at.
std::string SixDigits(double v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6);
  return {text, r.ptr};
}

// Orders the values of one set field: not set first, then numbers by value
// (equal numbers written otherwise by their text), then other texts by bytes.
int CompareValues(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // Two unset values are equal (0 - 0); an unset one against a set one gives -1 and comes first.
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  const auto x = ParseNumber(*a), y = ParseNumber(*b);
  // By value 9 comes before 10, which text order would reverse. "4" and "4.0" pass this line as
  // equal and are parted by their text below, so 0 is returned only for identical values.
  if (x && y && *x != *y) return *x < *y ? -1 : 1;
  if (x.has_value() != y.has_value()) return x ? -1 : 1;
  return a->compare(*b);
}

// The header of a table: program, the set fields, kind, name, the figures.
template <std::size_t N>
std::vector<std::string> HeaderCells(const std::vector<std::string>& setNames,
                                     const std::array<std::string_view, N>& figures) {
  // The order built here, program, set fields, kind, name, figures, must stay that of LineCells,
  // since cells are matched to headings by position alone.
  std::vector<std::string> cells{std::string(kGroupColumns[0])};
  cells.insert(cells.end(), setNames.begin(), setNames.end());
  for (std::size_t k = 1; k < kGroupColumns.size(); ++k) cells.emplace_back(kGroupColumns[k]);
  for (const std::string_view c : figures) cells.emplace_back(c);
  return cells;
}

// The cells of a line: its texts as they are, then its figures written by `number`.
template <typename Number>
std::vector<std::string> LineCells(const GroupLine& g, Number number) {
  std::vector<std::string> cells{g.program};
  // A field that is not set and one set to the empty text both come out as an empty cell.
  for (const auto& v : g.values) cells.push_back(v.value_or(""));
  cells.emplace_back(KindName(g.kind));
  cells.push_back(g.name);
  cells.push_back(std::to_string(g.summary.n));
  const Summary& s = g.summary;
  // The order is that of kFigureColumns after "runs"; a figure that is none still takes its cell,
  // so the columns stay in step.
  for (const auto& f : {s.mean, s.sd, s.half, s.min, s.max}) cells.push_back(f ? number(*f) : "");
  return cells;
}

// The compared field's value goes after the other factors, where PairNames puts its heading.
template <typename Number>
std::vector<std::string> LineCells(const PairLine& g, Number number) {
  std::vector<std::string> cells{g.program};
  for (const auto& v : g.values) cells.push_back(v.value_or(""));
  cells.push_back(g.value);
  cells.emplace_back(KindName(g.kind));
  cells.push_back(g.name);
  cells.push_back(std::to_string(g.summary.n));
  const Summary& s = g.summary;
  for (const auto& f : {s.mean, s.sd, s.half}) cells.push_back(f ? number(*f) : "");
  return cells;
}

// Rows of cells as fixed-width text: the first `texts` columns left-aligned,
// the others right-aligned, no blanks at a line's end; control characters
// written out.
std::string AlignedText(std::vector<std::vector<std::string>> rows, std::size_t texts) {
  // Control characters are written out before anything is measured, because doing so changes a
  // cell's length.
  for (auto& row : rows)
    for (std::string& cell : row) cell = velk::Printable(cell);
  // rows[0] is the header, which the callers always put in, so there is at least one row; no later
  // row may have more cells than it.
  std::vector<std::size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows)
    for (std::size_t k = 0; k < row.size(); ++k) widths[k] = std::max(widths[k], Width(row[k]));
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t k = 0; k < row.size(); ++k) {
      // Padding is counted in characters, not bytes, as std::setw and the like would not do;
      // otherwise cells with non-ASCII text would shift the columns after them.
      const std::string pad(widths[k] - Width(row[k]), ' ');
      if (k > 0) out += "  ";
      out += k < texts ? row[k] + pad : pad + row[k];
    }
    // A line whose last figures are blank ends at its last figure.
    out.erase(out.find_last_not_of(' ') + 1);
    // Added after the trimming above, and it is also what keeps the next row's trimming from
    // reaching back into this one.
    out += '\n';
  }
  return out;
}

// An overload of the CsvText that trims a file's bytes; the argument's type picks between them.
std::string CsvText(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t k = 0; k < row.size(); ++k) out += (k > 0 ? "," : "") + velk::CsvField(row[k]);
    out += '\n';
  }
  return out;
}

template <typename T>
bool Contains(const std::vector<T>& v, const T& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

// The limit is on the bytes of the text itself, before control characters are written out, so what
// is shown can be longer.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 60;
  if (text.size() <= kShown) return "\"" + velk::Printable(text) + "\"";
  // The cut moves back to the start of a character: if a two-byte one lies at offsets 59 and 60,
  // offset 60 continues it, the cut becomes 59 and the character is dropped whole.
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + velk::Printable(text.substr(0, cut)) + "...\"";
}

// The result is a view into the caller's bytes, which must outlive it.
std::string_view CsvText(std::string_view bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
  // The end of the text ends the last record as well as its line end does.
  while (!bytes.empty() && bytes.back() == '\n') {
    // A CR goes only together with the LF it preceded, so "a\r\n\r\n" becomes "a". Left in place,
    // a blank last line would read as a record with one field.
    bytes.remove_suffix(1);
    if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
  }
  return bytes;
}

// Checks the header first, since the positions of its columns decide how each row is cut up, then
// the rows. The first fault found ends the reading with no rows kept.
ResultsFile ReadResults(std::string_view bytes) {
  using velk::kResultsLeading;
  using velk::kResultsTrailing;
  using velk::kResultsTrailingBefore;
  ResultsFile out;
  CsvReader csv(CsvText(bytes));
  const auto fail = [&](std::uint64_t line, const std::string& why) {
    out.rows.clear();
    out.error = std::to_string(line) + ": " + why;
    return out;
  };
  std::vector<std::string> header;
  if (!csv.Next(header)) {
    // No record and no error means the text was empty after trimming.
    if (csv.Error().empty()) return fail(1, "no header row");
    out.error = csv.Error();
    return out;
  }
  const std::uint64_t headerLine = csv.RecordLine();
  // Missing columns are looked for before the order is judged, so that the message can name the
  // column instead of only calling the order wrong.
  const auto has = [&](std::string_view name) { return std::find(header.begin(), header.end(), name) != header.end(); };
  for (const std::string_view name : kResultsLeading)
    if (!has(name)) return fail(headerLine, "the header has no column " + Quoted(name));
  for (std::size_t k = 0; k < kResultsTrailingBefore; ++k)
    if (!has(kResultsTrailing[k])) return fail(headerLine, "the header has no column " + Quoted(kResultsTrailing[k]));
  // Each name is searched for among those before it; finding it at k's own position means it is
  // new. Factors are later looked up by name, so a name must be unique.
  for (std::size_t k = 0; k < header.size(); ++k)
    if (std::find(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(k), header[k]) !=
        header.begin() + static_cast<std::ptrdiff_t>(k))
      return fail(headerLine, "column " + Quoted(header[k]) + " appears twice in the header");
  // The trailing columns of a file written before the batch means end at
  // "time"; those of later files go on with the bm_ columns.
  const auto endsWith = [&](std::size_t n) {
    // The size is tested first because header.end() - n would otherwise lie before the start, and
    // so that the trailing columns cannot overlap the leading ones.
    return header.size() >= kResultsLeading.size() + n &&
           std::equal(kResultsTrailing.begin(), kResultsTrailing.begin() + static_cast<std::ptrdiff_t>(n),
                      header.end() - static_cast<std::ptrdiff_t>(n));
  };
  // The longer list is tried first. If neither fits, the shorter length is taken and `ordered`
  // below comes out false.
  const std::size_t trailing = endsWith(kResultsTrailing.size()) ? kResultsTrailing.size() : kResultsTrailingBefore;
  const bool ordered = std::equal(kResultsLeading.begin(), kResultsLeading.end(), header.begin()) && endsWith(trailing);
  // The checks above found each required name in the header, so it is long enough for both of
  // these iterators even when the order is wrong.
  const auto setBegin = header.begin() + static_cast<std::ptrdiff_t>(kResultsLeading.size());
  const auto setEnd = header.end() - static_cast<std::ptrdiff_t>(trailing);
  if (!ordered || std::any_of(setBegin, setEnd, [](const std::string& n) { return velk::IsResultsColumn(n); }))
    return fail(headerLine, "the header's columns are out of order: " + velk::ResultsColumnOrder());
  out.setNames.assign(setBegin, setEnd);
  const std::size_t sets = out.setNames.size();
  if (std::find(out.setNames.begin(), out.setNames.end(), "") != out.setNames.end())
    return fail(headerLine, "a set-field column without a name");

  for (std::vector<std::string> f; csv.Next(f);) {
    const std::uint64_t line = csv.RecordLine();
    // Comes before any cell is read: the fixed indices and the offsets from `rest` below are in
    // range only for a row as long as the header.
    if (f.size() != header.size())
      return fail(line, std::to_string(f.size()) + (f.size() == 1 ? " field" : " fields") + " where the header has " +
                            std::to_string(header.size()));
    ResultRow row;
    row.line = line;
    row.program = f[0];
    if (row.program.empty()) return fail(line, "the program's name is empty");
    // The cells f[0], f[1] and f[2] rely on the leading columns being program, run and seed in
    // that order. A run counts from 1, while a seed may be 0.
    const auto run = ParseWhole(f[1]);
    if (!run || *run == 0) return fail(line, "bad run number " + Quoted(f[1]) + " (a whole number from 1)");
    row.run = *run;
    const auto seed = ParseWhole(f[2]);
    if (!seed) return fail(line, "bad seed " + Quoted(f[2]) + " (a whole number from 0 to 18446744073709551615)");
    row.seed = *seed;
    row.values.assign(f.begin() + static_cast<std::ptrdiff_t>(kResultsLeading.size()),
                      f.begin() + static_cast<std::ptrdiff_t>(kResultsLeading.size() + sets));
    // Points into f, so it holds only until the next record is read.
    const std::string* rest = f.data() + kResultsLeading.size() + sets;
    const auto kind = velk::ResultKindOf(rest[At(ResultsColumn::kKind)]);
    if (!kind)
      return fail(line, "unknown kind " + Quoted(rest[At(ResultsColumn::kKind)]) + " (" + velk::ResultKindList() + ")");
    row.kind = *kind;
    row.name = rest[At(ResultsColumn::kName)];
    // The whole numbers first, then the numbers, each in the columns' order.
    for (const velk::ResultsColumnInfo& c : velk::kResultsTrailingColumns)
      if (c.cell == ResultsCell::kWhole && At(c.column) < trailing && !rest[At(c.column)].empty() &&
          !ParseWhole(rest[At(c.column)]))
        return fail(line, "bad " + std::string(c.name) + " " + Quoted(rest[At(c.column)]) + " (a whole number)");
    // The test against `trailing` must stand before the cell is read: in a file that ends at
    // "time" the later columns do not exist. An empty cell is accepted.
    for (const velk::ResultsColumnInfo& c : velk::kResultsTrailingColumns)
      if (c.cell == ResultsCell::kNumber && At(c.column) < trailing && !rest[At(c.column)].empty() &&
          !ParseNumber(rest[At(c.column)]))
        return fail(line, "bad number in column " + Quoted(c.name) + ": " + Quoted(rest[At(c.column)]));
    // An empty cell leaves the mean unset, which Add warns of and Means passes over.
    if (const std::string& mean = rest[At(ResultsColumn::kMean)]; !mean.empty()) row.mean = ParseNumber(mean);
    out.rows.push_back(std::move(row));
  }
  // The loop also ends when the reader meets damage; without this test the rows before it would
  // pass for the whole file.
  if (!csv.Error().empty()) {
    out.rows.clear();
    out.error = csv.Error();
  }
  return out;
}

void Grouping::Add(const ResultsFile& results, const std::string& file) {
  const std::string shownFile = velk::Printable(file);
  // The names are kept with the run-control fields among them; Compare uses them to name files
  // that lack the compared column.
  files_.emplace_back(shownFile, results.setNames);
  // The factors: the set fields but those of run control, by their place
  // among the file's columns.
  std::vector<std::size_t> factors;
  for (std::size_t k = 0; k < results.setNames.size(); ++k) {
    const std::string& name = results.setNames[k];
    if (velk::IsRunControlField(name)) continue;
    factors.push_back(k);
    if (!Contains(setNames_, name)) setNames_.push_back(name);
  }
  for (const ResultRow& row : results.rows) {
    std::vector<std::pair<std::string, std::string>> set;
    for (const std::size_t k : factors) set.emplace_back(results.setNames[k], row.values[k]);
    // Sorting by name lets files with their columns in another order share a group, and ValueOf's
    // binary search depends on it. A file that lacks a factor has a shorter set, so its rows form
    // groups of their own.
    std::sort(set.begin(), set.end());
    // The size is taken before the insertion, so new names are numbered 0, 1, 2 and a known one
    // keeps its number.
    const std::size_t order =
        nameOrder_.try_emplace({row.program, row.kind, row.name}, nameOrder_.size()).first->second;
    // The index stored for a new key is the place the next line's push_back fills; the two must
    // stay together. The key copies `set`, which is moved from only afterwards.
    const auto [at, fresh] = index_.try_emplace(Key{row.program, set, row.kind, row.name}, groups_.size());
    if (fresh) groups_.push_back(Group{row.program, std::move(set), row.kind, row.name, order, {}, 0, {}});
    // Taken after the push_back, which may move the groups in memory.
    Group& g = groups_[at->second];
    const Replication r{row.seed, row.run};
    const std::string here = shownFile + ":" + std::to_string(row.line);
    // An existing entry is not overwritten, so the first row stands even if it has no mean and a
    // repeat has one.
    const auto [seen, first] = g.runs.try_emplace(r, Entry{shownFile, row.line, row.mean});
    if (!first) {
      // Only the first repeat is described; later ones just raise the count, which WarnRepeats
      // reports once the files are in.
      if (g.repeats++ == 0)
        g.firstRepeat = "seed " + std::to_string(r.seed) + " run " + std::to_string(r.run) + " at " + here +
                        ", first at " + seen->second.file + ":" + std::to_string(seen->second.line);
    } else if (!row.mean) {
      warnings_.push_back(Describe(g) + ": run " + std::to_string(row.run) + " has no mean (" + here +
                          "); it is left out");
    }
  }
}

std::string Grouping::Describe(const Group& g) {
  std::string d = velk::Printable(g.program) + " " + std::string(KindName(g.kind)) + " " + Quoted(g.name);
  for (std::size_t k = 0; k < g.set.size(); ++k)
    d += (k == 0 ? " (" : ", ") + velk::Printable(g.set[k].first) + "=" + velk::Printable(g.set[k].second);
  return g.set.empty() ? d : d + ")";
}

// The map is ordered by seed, then run, so the means come in that order whichever file brought
// them.
std::vector<double> Grouping::Means(const Group& g) {
  std::vector<double> means;
  for (const auto& [r, entry] : g.runs)
    if (entry.mean) means.push_back(*entry.mean);
  return means;
}

std::optional<std::string> Grouping::ValueOf(const Group& g, const std::string& name) {
  // Needs g.set sorted by name, as Add leaves it. The result tells a factor that is not set (none)
  // from one set to the empty text.
  const auto v = std::lower_bound(g.set.begin(), g.set.end(), name,
                                  [](const auto& pair, const std::string& n) { return pair.first < n; });
  if (v != g.set.end() && v->first == name) return v->second;
  return std::nullopt;
}

std::vector<std::size_t> Grouping::Order() const {
  std::vector<std::size_t> order(groups_.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  // Each group's values are looked up once, in the order of setNames_, rather than anew in each
  // comparison of the sort.
  std::vector<std::vector<std::optional<std::string>>> values;
  for (const Group& g : groups_) {
    values.emplace_back();
    for (const std::string& name : setNames_) values.back().push_back(ValueOf(g, name));
  }
  // No two groups tie, since they differ in program, factors, kind or name, so an unstable sort
  // still gives one fixed order.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (const int c = groups_[a].program.compare(groups_[b].program); c != 0) return c < 0;
    for (std::size_t k = 0; k < setNames_.size(); ++k)
      if (const int c = CompareValues(values[a][k], values[b][k]); c != 0) return c < 0;
    if (groups_[a].kind != groups_[b].kind) return groups_[a].kind < groups_[b].kind;
    return groups_[a].nameOrder < groups_[b].nameOrder;
  });
  return order;
}

void Grouping::WarnRepeats(const std::vector<std::size_t>& order) {
  for (const std::size_t k : order) {
    const Group& g = groups_[k];
    if (g.repeats == 0) continue;
    warnings_.push_back(Describe(g) + ": " + std::to_string(g.repeats) +
                        (g.repeats == 1 ? " row repeats a seed and run" : " rows repeat a seed and run") +
                        " of the group, left out (the first " + g.firstRepeat + ")");
  }
}

Table Grouping::Finish(double level) {
  Table table;
  table.setNames = setNames_;
  const std::vector<std::size_t> order = Order();
  WarnRepeats(order);
  for (const std::size_t k : order) {
    const Group& g = groups_[k];
    GroupLine line{g.program, {}, g.kind, g.name, Summarise(Means(g), level)};
    // One value for each name in setNames_, set or not, as the columns are matched by position.
    for (const std::string& name : setNames_) line.values.push_back(ValueOf(g, name));
    if (line.summary.n == 1) warnings_.push_back(Describe(g) + ": one replication; no confidence interval");
    table.lines.push_back(std::move(line));
  }
  return table;
}

// The refusals come first and return with only `error` filled, before any warning is added.
Paired Grouping::Compare(const std::string& field, const std::optional<std::string>& baseline, double level) {
  Paired out;
  const std::string shownField = Quoted(field);
  if (velk::IsRunControlField(field)) {
    out.error = "--compare: " + shownField +
                " says how many runs there are or which run one is, not what a run is: it is not compared";
    return out;
  }
  if (!Contains(setNames_, field)) {
    std::string names;
    for (const std::string& n : setNames_) names += (names.empty() ? "" : ", ") + Quoted(n);
    out.error = "--compare: no file has a set-field column " + shownField +
                (names.empty() ? " (the files have no set fields)" : " (the files have " + names + ")");
    return out;
  }
  // The field's values, in the groups' order.
  std::vector<std::string> values;
  // Values are told apart by their text, so "1" and "1.0" are two values, and a given baseline
  // must match one exactly.
  for (const Group& g : groups_)
    if (const auto v = ValueOf(g, field); v && !Contains(values, *v)) values.push_back(*v);
  std::sort(values.begin(), values.end(),
            [](const std::string& a, const std::string& b) { return CompareValues(a, b) < 0; });
  const auto list = [&] {
    // With seven values the message lists five and ends in "and 2 more".
    constexpr std::size_t kListed = 5;
    std::string l;
    for (std::size_t k = 0; k < values.size() && k < kListed; ++k) l += (k == 0 ? "" : ", ") + Quoted(values[k]);
    return values.size() > kListed ? l + " and " + std::to_string(values.size() - kListed) + " more" : l;
  };
  if (baseline && !Contains(values, *baseline)) {
    out.error = "--baseline: no row has " + velk::Printable(field) + "=" + velk::Printable(*baseline) +
                " (its values: " + list() + ")";
    return out;
  }
  // Must precede the uses of values[0] below.
  if (values.empty()) {
    out.error = "--compare: no row has a value of " + shownField + " (the files that have the column have no rows)";
    return out;
  }
  if (values.size() < 2) {
    out.error = "--compare: every row has " + velk::Printable(field) + "=" + velk::Printable(values[0]) +
                "; there is no other value to compare with it";
    return out;
  }
  PairTable& table = out.table;
  table.field = field;
  // Without a given baseline the first in sorted order is taken: of 0, 1 and 2 it is 0.
  table.baseline = baseline.value_or(values[0]);
  for (const std::string& n : setNames_)
    if (n != field) table.setNames.push_back(n);

  for (const auto& [file, names] : files_)
    if (!Contains(names, field))
      warnings_.push_back("--compare " + velk::Printable(field) + ": " + file + " has no column " + shownField +
                          "; its rows are left out");
  const std::vector<std::size_t> order = Order();
  WarnRepeats(order);

  // The groups with the baseline, by what else they are: program, the other
  // factors, kind, name.
  using Others = std::tuple<std::string, std::vector<std::pair<std::string, std::string>>, Kind, std::string>;
  const auto others = [&](const Group& g) {
    Others o{g.program, {}, g.kind, g.name};
    // Dropping one pair leaves the rest sorted, so two groups that differ only in the compared
    // field give equal keys.
    for (const auto& pair : g.set)
      if (pair.first != field) std::get<1>(o).push_back(pair);
    return o;
  };
  std::map<Others, std::size_t> base;
  // A group where the field is not set never equals the baseline, so it does not become a partner.
  for (std::size_t k = 0; k < groups_.size(); ++k)
    if (ValueOf(groups_[k], field) == table.baseline) base.emplace(others(groups_[k]), k);

  // The lines in the order of their columns: program, the other factors,
  // the field's value, kind, name.
  std::vector<std::size_t> compared;
  for (const std::size_t k : order) {
    const auto v = ValueOf(groups_[k], field);
    if (v && *v != table.baseline) compared.push_back(k);
  }
  const auto position = [&](const std::string& v) {
    return std::find(values.begin(), values.end(), v) - values.begin();
  };
  // Order() ranks the compared field at its own column's place among the factors; here it comes
  // after the others. Groups equal in these respects keep Order()'s ranking by kind and name,
  // which is why the sort must be stable.
  std::stable_sort(compared.begin(), compared.end(), [&](std::size_t a, std::size_t b) {
    const Group &x = groups_[a], &y = groups_[b];
    if (const int c = x.program.compare(y.program); c != 0) return c < 0;
    for (const std::string& n : table.setNames)
      if (const int c = CompareValues(ValueOf(x, n), ValueOf(y, n)); c != 0) return c < 0;
    // Both groups have a value here, since `compared` took only those that do.
    return position(*ValueOf(x, field)) < position(*ValueOf(y, field));
  });

  const std::string against = " against " + velk::Printable(table.baseline);
  for (const std::size_t k : compared) {
    const Group& g = groups_[k];
    const std::string value = *ValueOf(g, field);
    // "eco tally "Wait" (EndTime=4; Service=1 against 0)".
    std::string what = velk::Printable(g.program) + " " + std::string(KindName(g.kind)) + " " + Quoted(g.name) + " (";
    for (const auto& [n, v] : g.set)
      if (n != field) what += velk::Printable(n) + "=" + velk::Printable(v) + ", ";
    // Turns "(EndTime=4, " into "(EndTime=4; ". With no other factor the text ends in " (" and is
    // left alone.
    if (what.ends_with(", ")) what.replace(what.size() - 2, 2, "; ");
    what += velk::Printable(field) + "=" + velk::Printable(value) + against + ")";
    PairLine line{g.program, {}, value, g.kind, g.name, {}};
    for (const std::string& n : table.setNames) line.values.push_back(ValueOf(g, n));
    const auto b = base.find(others(g));
    if (b == base.end()) {
      warnings_.push_back(what + ": no rows with " + velk::Printable(field) + "=" + velk::Printable(table.baseline) +
                          "; nothing to pair with");
      // The line stays in the table with its default summary, so the missing partner shows there
      // as well as in the warning.
      table.lines.push_back(std::move(line));
      continue;
    }
    const Group& h = groups_[b->second];
    // The replications with a mean on each side, matched by seed and run.
    std::vector<double> differences;
    std::vector<std::string> alone;
    std::size_t unpaired = 0;
    const auto single = [&](const Replication& r, const std::string& side) {
      // Each replication left alone is counted, but only the first three are named; with five, the
      // warning ends in "and 2 more".
      constexpr std::size_t kNamed = 3;
      if (unpaired++ < kNamed)
        alone.push_back("seed " + std::to_string(r.seed) + " run " + std::to_string(r.run) + " of " +
                        velk::Printable(field) + "=" + velk::Printable(side));
    };
    // Walks both maps in step, by seed and run. With runs 1, 2, 3 here and 1, 3, 4 in the baseline
    // under one seed, 1 and 3 pair up, 2 is alone on this side and 4 on the other.
    auto x = g.runs.begin(), y = h.runs.begin();
    // A run without a mean is treated as absent, so its partner is counted as alone.
    const auto skip = [](auto& it, const auto& end) {
      while (it != end && !it->second.mean) ++it;
    };
    // Skipping before each test leaves each iterator at its end or on an entry with a mean, which
    // the subtraction below relies on.
    for (skip(x, g.runs.end()), skip(y, h.runs.end()); x != g.runs.end() || y != h.runs.end();
         skip(x, g.runs.end()), skip(y, h.runs.end())) {
      // The tests for the end come before the keys are compared, as an end iterator must not be
      // read.
      if (y == h.runs.end() || (x != g.runs.end() && x->first < y->first)) {
        single((x++)->first, value);
      } else if (x == g.runs.end() || y->first < x->first) {
        single((y++)->first, table.baseline);
      } else {
        // Value minus baseline: a positive difference means the compared value gave the larger
        // mean.
        differences.push_back(*x->second.mean - *y->second.mean);
        ++x, ++y;
      }
    }
    if (unpaired > 0) {
      std::string named;
      for (const std::string& a : alone) named += (named.empty() ? "" : ", ") + a;
      if (unpaired > alone.size()) named += " and " + std::to_string(unpaired - alone.size()) + " more";
      warnings_.push_back(what + ": " + std::to_string(unpaired) +
                          (unpaired == 1 ? " replication without its partner is left out ("
                                         : " replications without a partner are left out (") +
                          named + ")");
    }
    line.summary = Summarise(differences, level);
    if (line.summary.n == 1) warnings_.push_back(what + ": one pair; no confidence interval");
    table.lines.push_back(std::move(line));
  }
  return out;
}

std::string FormatText(const Table& table) {
  std::vector<std::vector<std::string>> rows{HeaderCells(table.setNames, kFigureColumns)};
  for (const GroupLine& g : table.lines) rows.push_back(LineCells(g, SixDigits));
  // Counts the left-aligned columns: with two factors, program, both factors, kind and name make
  // five, and the figures start at the sixth.
  return AlignedText(std::move(rows), kGroupColumns.size() + table.setNames.size());
}

std::string FormatCsv(const Table& table) {
  std::vector<std::vector<std::string>> rows{HeaderCells(table.setNames, kFigureColumns)};
  for (const GroupLine& g : table.lines) rows.push_back(LineCells(g, Shortest));
  return CsvText(rows);
}

namespace {

// The compared field goes last among the names, to match the cells of a PairLine.
std::vector<std::string> PairNames(const PairTable& table) {
  std::vector<std::string> names = table.setNames;
  names.push_back(table.field);
  return names;
}

}  // namespace

std::string FormatText(const PairTable& table) {
  std::vector<std::vector<std::string>> rows{HeaderCells(PairNames(table), kPairColumns)};
  for (const PairLine& g : table.lines) rows.push_back(LineCells(g, SixDigits));
  // The 1 is the compared field's column, which table.setNames does not hold.
  return AlignedText(std::move(rows), kGroupColumns.size() + table.setNames.size() + 1);
}

std::string FormatCsv(const PairTable& table) {
  std::vector<std::vector<std::string>> rows{HeaderCells(PairNames(table), kPairColumns)};
  for (const PairLine& g : table.lines) rows.push_back(LineCells(g, Shortest));
  return CsvText(rows);
}

// `error` is set only on failure. An empty file gives an empty string, not none.
std::optional<std::string> ReadAll(const std::string& path, int& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    // One read may bring less than the buffer holds, so only a result of 0 is taken as the end; a
    // read interrupted by a signal (EINTR) is tried again.
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // Saved before close(), which may change errno. What was read so far is dropped.
      error = errno;
      close(fd);
      return std::nullopt;
    }
  }
  close(fd);
  return bytes;
}

}  // namespace velkstats
