#include "app/results_table.hpp"

#include <algorithm>
#include <array>
#include <boost/math/distributions/students_t.hpp>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "base/cp437.hpp"
#include "base/csv.hpp"

namespace velkstats {

namespace {

constexpr std::array<std::string_view, 3> kLeading = {"program", "run", "seed"};
constexpr std::array<std::string_view, 8> kTrailing = {"kind", "name", "count", "mean", "sd", "min", "max", "time"};
constexpr std::array<std::string_view, 3> kKinds = {"tally", "time-average", "recorded"};
// The trailing columns that hold a number or nothing, by their place among them.
constexpr std::array<std::size_t, 5> kNumberColumns = {3, 4, 5, 6, 7};
constexpr std::size_t kMeanColumn = 3;
constexpr std::size_t kCountColumn = 2;

// The records of a CSV text (RFC 4180: fields separated by commas, quoted
// fields with their quotes doubled), each ended by LF, CR LF, or the end of
// the text.
class CsvReader {
 public:
  explicit CsvReader(std::string_view bytes) : bytes_(bytes) {}

  // The next record's fields; false at the end of the text, or on damage
  // with Error() set.
  bool Next(std::vector<std::string>& fields) {
    fields.clear();
    if (at_ >= bytes_.size()) return false;
    recordLine_ = line_;
    for (std::string field;; field.clear()) {
      if (Peek() == '"') {
        const std::uint64_t opened = line_;
        ++at_;
        for (;;) {
          if (at_ >= bytes_.size()) return Fail(opened, "a quoted field that is never closed");
          const char c = bytes_[at_++];
          if (c == '"') {
            if (Peek() != '"') break;
            ++at_;
          } else if (c == '\n') {
            ++line_;
          }
          field += c;
        }
        if (at_ < bytes_.size() && Peek() != ',' && !AtLineEnd())
          return Fail(line_, "text after the closing quote of a field");
      } else {
        for (; at_ < bytes_.size() && Peek() != ',' && !AtLineEnd(); ++at_) {
          const char c = bytes_[at_];
          if (c == '"') return Fail(line_, "a quote inside an unquoted field");
          if (c == '\r') return Fail(line_, "a carriage return outside a quoted field");
          field += c;
        }
      }
      fields.push_back(std::move(field));
      if (at_ >= bytes_.size()) return true;
      if (Peek() == ',') {
        ++at_;
        continue;
      }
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
  bool Fail(std::uint64_t line, const char* why) {
    error_ = std::to_string(line) + ": " + why;
    at_ = bytes_.size();
    return false;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t recordLine_ = 0;
  std::string error_;
};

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
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> Finite(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// The characters of a UTF-8 text: the bytes that do not continue one.
std::size_t Width(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A figure in its shortest form that reads back as the same double.
std::string Shortest(double v) { return velk::CsvNumber(v); }

std::string SixDigits(double v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6);
  return {text, r.ptr};
}

// Orders the values of one set field: not set first, then numbers by value
// (equal numbers written otherwise by their text), then other texts by bytes.
int CompareValues(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  const auto x = ParseNumber(*a), y = ParseNumber(*b);
  if (x && y && *x != *y) return *x < *y ? -1 : 1;
  if (x.has_value() != y.has_value()) return x ? -1 : 1;
  return a->compare(*b);
}

// The names of the output's columns, set fields aside.
constexpr std::array<std::string_view, 3> kGroupColumns = {"program", "kind", "name"};
constexpr std::array<std::string_view, 6> kFigureColumns = {"runs", "mean", "sd", "half_width", "min", "max"};

std::vector<std::string> HeaderCells(const Table& t) {
  std::vector<std::string> cells{std::string(kGroupColumns[0])};
  cells.insert(cells.end(), t.setNames.begin(), t.setNames.end());
  for (std::size_t k = 1; k < kGroupColumns.size(); ++k) cells.emplace_back(kGroupColumns[k]);
  for (const std::string_view c : kFigureColumns) cells.emplace_back(c);
  return cells;
}

// The cells of a line: its texts as they are, then its figures written by `number`.
template <typename Number>
std::vector<std::string> LineCells(const GroupLine& g, Number number) {
  std::vector<std::string> cells{g.program};
  for (const auto& v : g.values) cells.push_back(v.value_or(""));
  cells.emplace_back(KindName(g.kind));
  cells.push_back(g.name);
  cells.push_back(std::to_string(g.summary.n));
  const Summary& s = g.summary;
  for (const auto& f : {s.mean, s.sd, s.half, s.min, s.max}) cells.push_back(f ? number(*f) : "");
  return cells;
}

}  // namespace

std::string_view KindName(Kind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 60;
  if (text.size() <= kShown) return "\"" + velk::Printable(text) + "\"";
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + velk::Printable(text.substr(0, cut)) + "...\"";
}

ResultsFile ReadResults(std::string_view bytes) {
  ResultsFile out;
  CsvReader csv(bytes);
  const auto fail = [&](std::uint64_t line, const std::string& why) {
    out.rows.clear();
    out.error = std::to_string(line) + ": " + why;
    return out;
  };
  std::vector<std::string> header;
  if (!csv.Next(header)) {
    if (csv.Error().empty()) return fail(1, "no header row");
    out.error = csv.Error();
    return out;
  }
  const std::uint64_t headerLine = csv.RecordLine();
  for (const auto& names : {std::vector<std::string_view>(kLeading.begin(), kLeading.end()),
                            std::vector<std::string_view>(kTrailing.begin(), kTrailing.end())})
    for (const std::string_view name : names)
      if (std::find(header.begin(), header.end(), name) == header.end())
        return fail(headerLine, "the header has no column " + Quoted(name));
  for (std::size_t k = 0; k < header.size(); ++k)
    if (std::find(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(k), header[k]) !=
        header.begin() + static_cast<std::ptrdiff_t>(k))
      return fail(headerLine, "column " + Quoted(header[k]) + " appears twice in the header");
  const std::size_t sets = header.size() - kLeading.size() - kTrailing.size();
  if (!std::equal(kLeading.begin(), kLeading.end(), header.begin()) ||
      !std::equal(kTrailing.begin(), kTrailing.end(), header.end() - kTrailing.size()))
    return fail(headerLine,
                "the header's columns are out of order: program, run, seed, the set fields, then kind, name, "
                "count, mean, sd, min, max, time");
  out.setNames.assign(header.begin() + kLeading.size(),
                      header.begin() + static_cast<std::ptrdiff_t>(kLeading.size() + sets));
  if (std::find(out.setNames.begin(), out.setNames.end(), "") != out.setNames.end())
    return fail(headerLine, "a set-field column without a name");

  for (std::vector<std::string> f; csv.Next(f);) {
    const std::uint64_t line = csv.RecordLine();
    if (f.size() != header.size())
      return fail(line, std::to_string(f.size()) + (f.size() == 1 ? " field" : " fields") + " where the header has " +
                            std::to_string(header.size()));
    ResultRow row;
    row.line = line;
    row.program = f[0];
    if (row.program.empty()) return fail(line, "the program's name is empty");
    const auto run = ParseWhole(f[1]);
    if (!run || *run == 0) return fail(line, "bad run number " + Quoted(f[1]) + " (a whole number from 1)");
    row.run = *run;
    if (!ParseWhole(f[2]))
      return fail(line, "bad seed " + Quoted(f[2]) + " (a whole number from 0 to 18446744073709551615)");
    row.values.assign(f.begin() + kLeading.size(), f.begin() + static_cast<std::ptrdiff_t>(kLeading.size() + sets));
    const std::string* rest = f.data() + kLeading.size() + sets;
    const auto kind = std::find(kKinds.begin(), kKinds.end(), rest[0]);
    if (kind == kKinds.end())
      return fail(line, "unknown kind " + Quoted(rest[0]) + " (tally, time-average or recorded)");
    row.kind = static_cast<Kind>(kind - kKinds.begin());
    row.name = rest[1];
    if (!rest[kCountColumn].empty() && !ParseWhole(rest[kCountColumn]))
      return fail(line, "bad count " + Quoted(rest[kCountColumn]) + " (a whole number)");
    for (const std::size_t c : kNumberColumns)
      if (!rest[c].empty() && !ParseNumber(rest[c]))
        return fail(line, "bad number in column " + Quoted(kTrailing[c]) + ": " + Quoted(rest[c]));
    if (!rest[kMeanColumn].empty()) row.mean = ParseNumber(rest[kMeanColumn]);
    out.rows.push_back(std::move(row));
  }
  if (!csv.Error().empty()) {
    out.rows.clear();
    out.error = csv.Error();
  }
  return out;
}

double StudentQuantile(double freedom, double level) {
  const boost::math::students_t t(freedom);
  // Taken from the upper tail, which keeps its precision for a level near 1.
  return boost::math::quantile(boost::math::complement(t, (1 - level) / 2));
}

Summary Summarise(const std::vector<double>& means, double level) {
  Summary s;
  s.n = means.size();
  if (means.empty()) return s;
  // The sums are taken of the means scaled by a power of two to at most 1 in
  // magnitude, exactly, so that no sum overflows whatever the means.
  double big = 0;
  for (const double x : means) big = std::max(big, std::fabs(x));
  int e = 0;
  if (big > 0) std::frexp(big, &e);
  double sum = 0;
  for (const double x : means) sum += std::ldexp(x, -e);
  const double n = static_cast<double>(means.size());
  const double mean = sum / n;
  s.mean = std::ldexp(mean, e);
  const auto [low, high] = std::minmax_element(means.begin(), means.end());
  s.min = *low;
  s.max = *high;
  if (means.size() < 2) return s;
  double squares = 0;
  for (const double x : means) squares += (std::ldexp(x, -e) - mean) * (std::ldexp(x, -e) - mean);
  const double sd = std::sqrt(squares / (n - 1));
  const double q = StudentQuantile(n - 1, level);
  s.sd = Finite(std::ldexp(sd, e));
  s.half = Finite(std::ldexp(q * sd / std::sqrt(n), e));
  return s;
}

void Grouping::Add(const ResultsFile& results, const std::string& file) {
  for (const std::string& name : results.setNames)
    if (std::find(setNames_.begin(), setNames_.end(), name) == setNames_.end()) setNames_.push_back(name);
  const std::string shownFile = velk::Printable(file);
  for (const ResultRow& row : results.rows) {
    std::vector<std::pair<std::string, std::string>> set;
    for (std::size_t k = 0; k < results.setNames.size(); ++k) set.emplace_back(results.setNames[k], row.values[k]);
    std::sort(set.begin(), set.end());
    const std::size_t order =
        nameOrder_.try_emplace({row.program, row.kind, row.name}, nameOrder_.size()).first->second;
    const auto [at, fresh] = index_.try_emplace(Key{row.program, set, row.kind, row.name}, groups_.size());
    if (fresh) groups_.push_back(Group{row.program, std::move(set), row.kind, row.name, order, {}, {}});
    Group& g = groups_[at->second];
    const std::string here = shownFile + ":" + std::to_string(row.line);
    const auto [seen, first] = g.runs.try_emplace(row.run, Where{shownFile, row.line});
    if (!first) {
      const std::string there = seen->second.file + ":" + std::to_string(seen->second.line);
      warnings_.push_back(Describe(g) + ": run " + std::to_string(row.run) + " appears twice (" + there + " and " +
                          here + "); " + here + " is left out");
    } else if (!row.mean) {
      warnings_.push_back(Describe(g) + ": run " + std::to_string(row.run) + " has no mean (" + here +
                          "); it is left out");
    } else {
      g.means.push_back(*row.mean);
    }
  }
}

std::string Grouping::Describe(const Group& g) {
  std::string d = velk::Printable(g.program) + " " + std::string(KindName(g.kind)) + " " + Quoted(g.name);
  for (std::size_t k = 0; k < g.set.size(); ++k)
    d += (k == 0 ? " (" : ", ") + velk::Printable(g.set[k].first) + "=" + velk::Printable(g.set[k].second);
  return g.set.empty() ? d : d + ")";
}

Table Grouping::Finish(double level) {
  Table table;
  table.setNames = setNames_;
  std::vector<GroupLine> lines;
  for (const Group& g : groups_) {
    GroupLine line{g.program, {}, g.kind, g.name, Summarise(g.means, level)};
    for (const std::string& name : setNames_) {
      const auto v = std::lower_bound(g.set.begin(), g.set.end(), name,
                                      [](const auto& pair, const std::string& n) { return pair.first < n; });
      line.values.push_back(v != g.set.end() && v->first == name ? std::optional(v->second) : std::nullopt);
    }
    lines.push_back(std::move(line));
  }
  std::vector<std::size_t> order(groups_.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (const int c = lines[a].program.compare(lines[b].program); c != 0) return c < 0;
    for (std::size_t k = 0; k < setNames_.size(); ++k)
      if (const int c = CompareValues(lines[a].values[k], lines[b].values[k]); c != 0) return c < 0;
    if (lines[a].kind != lines[b].kind) return lines[a].kind < lines[b].kind;
    return groups_[a].nameOrder < groups_[b].nameOrder;
  });
  for (const std::size_t k : order) {
    if (lines[k].summary.n == 1)
      warnings_.push_back(Describe(groups_[k]) + ": one replication; no confidence interval");
    table.lines.push_back(std::move(lines[k]));
  }
  return table;
}

std::string FormatText(const Table& table) {
  std::vector<std::vector<std::string>> rows{HeaderCells(table)};
  for (const GroupLine& g : table.lines) {
    rows.push_back(LineCells(g, SixDigits));
    for (std::string& cell : rows.back()) cell = velk::Printable(cell);
  }
  const std::size_t texts = kGroupColumns.size() + table.setNames.size();
  std::vector<std::size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows)
    for (std::size_t k = 0; k < row.size(); ++k) widths[k] = std::max(widths[k], Width(row[k]));
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t k = 0; k < row.size(); ++k) {
      const std::string pad(widths[k] - Width(row[k]), ' ');
      if (k > 0) out += "  ";
      out += k < texts ? row[k] + pad : pad + row[k];
    }
    out += '\n';
  }
  return out;
}

std::string FormatCsv(const Table& table) {
  std::vector<std::vector<std::string>> rows{HeaderCells(table)};
  for (const GroupLine& g : table.lines) rows.push_back(LineCells(g, Shortest));
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t k = 0; k < row.size(); ++k) out += (k > 0 ? "," : "") + velk::CsvField(row[k]);
    out += '\n';
  }
  return out;
}

}  // namespace velkstats
