#include "app/stats_plot.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include "app/plot_data.hpp"
#include "app/results_table.hpp"
#include "base/cp437.hpp"
#include "base/file_identity.hpp"
#include "results/results_columns.hpp"

namespace statsplot {

namespace {

// The columns of velk-stats' CSV output after the set fields: the group's
// kind and name, then its figures.
constexpr auto kSummaryTrailing = [] {
  std::array<std::string_view, 2 + velkstats::kFigureColumns.size()> c{};
  c[0] = velkstats::kGroupColumns[1];
  c[1] = velkstats::kGroupColumns[2];
  for (std::size_t i = 0; i < velkstats::kFigureColumns.size(); ++i) c[2 + i] = velkstats::kFigureColumns[i];
  return c;
}();

// A point of a line: x, the mean and the interval's ends.
struct Point {
  double x = 0, mean = 0, low = 0, high = 0;
};

// A line drawn beside the means: the points of a CSV file.
struct Reference {
  std::string name;
  std::vector<std::pair<double, double>> points;
};

int Usage(const std::string& why) {
  std::fprintf(stderr, "velk-stats: %s\nUsage: %s\n", why.c_str(), kSynopsis);
  return 2;
}

int Refuse(const std::string& why) {
  std::fprintf(stderr, "velk-stats: %s\n", why.c_str());
  return 2;
}

// A text from a file or the command line in a message.
std::string Shown(std::string_view text) { return velkstats::Quoted(text); }


// The records of a CSV text as velk-stats writes and reads them (RFC 4180,
// records ended by LF or CR LF): each with the line it starts on.
struct Record {
  std::uint64_t line = 0;
  std::vector<std::string> fields;
};

// The records, or "line: reason" in `error` for a fault of quoting.
std::vector<Record> CsvRecords(std::string_view file, std::string& error) {
  const std::string_view bytes = velkstats::CsvText(file);
  std::vector<Record> records;
  std::size_t at = 0;
  std::uint64_t line = 1;
  const auto lineEnd = [&] {
    return at < bytes.size() && (bytes[at] == '\n' || (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n'));
  };
  const auto fail = [&](std::uint64_t where, const char* why) {
    error = std::to_string(where) + ": " + why;
    return std::vector<Record>{};
  };
  while (at < bytes.size()) {
    Record r{line, {}};
    for (std::string field;; field.clear()) {
      if (at < bytes.size() && bytes[at] == '"') {
        const std::uint64_t opened = line;
        for (++at;;) {
          if (at >= bytes.size()) return fail(opened, "a quoted field that is never closed");
          const char c = bytes[at++];
          if (c == '"') {
            if (at >= bytes.size() || bytes[at] != '"') break;
            ++at;
          } else if (c == '\n') {
            ++line;
          }
          field += c;
        }
        if (at < bytes.size() && bytes[at] != ',' && !lineEnd()) return fail(line, "text after the closing quote of a field");
      } else {
        for (; at < bytes.size() && bytes[at] != ',' && !lineEnd(); ++at) {
          if (bytes[at] == '"') return fail(line, "a quote inside an unquoted field");
          if (bytes[at] == '\r') return fail(line, "a carriage return outside a quoted field");
          field += bytes[at];
        }
      }
      r.fields.push_back(std::move(field));
      if (at < bytes.size() && bytes[at] == ',') {
        ++at;
        continue;
      }
      if (at < bytes.size()) {
        at += bytes[at] == '\r' ? 2 : 1;
        ++line;
      }
      break;
    }
    records.push_back(std::move(r));
  }
  return records;
}

// A finite number written whole (as to_chars writes one).
std::optional<double> Number(std::string_view s) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::size_t> Whole(std::string_view s) {
  std::size_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// Whether a header is that of velk-stats' CSV output: program, the set
// fields, then kind, name, runs, mean, sd, half_width, min, max.
bool IsSummaryHeader(const std::vector<std::string>& header) {
  return header.size() >= 1 + kSummaryTrailing.size() && header[0] == "program" &&
         std::equal(kSummaryTrailing.begin(), kSummaryTrailing.end(), header.end() - kSummaryTrailing.size());
}

// The rows of velk-stats' CSV output, added to `into` (its set fields
// joined to those before, in first-seen order); "line: reason" when damaged.
std::string ReadSummary(const std::vector<Record>& records, Rows& into) {
  const std::vector<std::string>& header = records[0].fields;
  const std::size_t sets = header.size() - 1 - kSummaryTrailing.size();
  std::vector<std::size_t> column;  // each set field's place in into.setNames
  for (std::size_t k = 0; k < sets; ++k) {
    const std::string& name = header[1 + k];
    if (name.empty()) return "1: a set-field column without a name";
    if (std::find(header.begin() + 1, header.begin() + static_cast<std::ptrdiff_t>(1 + k), name) !=
        header.begin() + static_cast<std::ptrdiff_t>(1 + k))
      return "1: column " + Shown(name) + " appears twice in the header";
    auto at = std::find(into.setNames.begin(), into.setNames.end(), name);
    if (at == into.setNames.end()) {
      into.setNames.push_back(name);
      for (Row& row : into.rows) row.values.emplace_back();
      at = into.setNames.end() - 1;
    }
    column.push_back(static_cast<std::size_t>(at - into.setNames.begin()));
  }
  std::vector<Row> rows;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const std::vector<std::string>& f = records[r].fields;
    const std::string line = std::to_string(records[r].line) + ": ";
    if (f.size() != header.size())
      return line + std::to_string(f.size()) + (f.size() == 1 ? " field" : " fields") + " where the header has " +
             std::to_string(header.size());
    Row row;
    row.program = f[0];
    if (row.program.empty()) return line + "the program's name is empty";
    row.values.assign(into.setNames.size(), std::nullopt);
    for (std::size_t k = 0; k < sets; ++k)
      if (!f[1 + k].empty()) row.values[column[k]] = f[1 + k];
    const std::string* rest = f.data() + 1 + sets;
    if (!velk::ResultKindOf(rest[0])) return line + "unknown kind " + Shown(rest[0]) + " (" + velk::ResultKindList() + ")";
    row.kind = rest[0];
    row.name = rest[1];
    const auto n = Whole(rest[2]);
    if (!n) return line + "bad number of runs " + Shown(rest[2]) + " (a whole number)";
    row.n = *n;
    for (std::size_t c = 3; c < kSummaryTrailing.size(); ++c)
      if (!rest[c].empty() && !Number(rest[c]))
        return line + "bad number in column " + Shown(kSummaryTrailing[c]) + ": " + Shown(rest[c]);
    if (!rest[3].empty()) row.mean = Number(rest[3]);
    if (!rest[5].empty()) row.half = Number(rest[5]);
    if (row.half && *row.half < 0) return line + "a negative half_width: " + Shown(rest[5]);
    rows.push_back(std::move(row));
  }
  for (Row& row : rows) into.rows.push_back(std::move(row));
  return "";
}

// The rows of results files summed up by velk-stats' grouping at `level`,
// and its warnings. The one place the picture meets the grouping's types.
Rows Summed(const std::vector<std::pair<std::string, velkstats::ResultsFile>>& files, double level,
            std::vector<std::string>& warnings) {
  velkstats::Grouping grouping;
  for (const auto& [name, results] : files) grouping.Add(results, name);
  const velkstats::Table table = grouping.Finish(level);
  warnings = grouping.Warnings();
  Rows rows;
  rows.setNames = table.setNames;
  for (const velkstats::GroupLine& g : table.lines)
    rows.rows.push_back({g.program, g.values, std::string(velkstats::KindName(g.kind)), g.name, g.summary.n,
                         g.summary.mean, g.summary.half});
  return rows;
}

// A reference file: two numbers a line, x and y, after a header line of two
// texts whose second names the line (else the file's name, without its
// folder and extension, does). "" or why it is refused.
std::string ReadReference(const std::string& path, const std::string& bytes, Reference& ref) {
  std::string error;
  const std::vector<Record> records = CsvRecords(bytes, error);
  const std::string shown = velk::Printable(path);
  if (!error.empty()) return shown + ":" + error;
  if (records.empty()) return shown + ": no points; a reference line is x,y points, one a line";
  std::size_t first = 0;
  const std::vector<std::string>& head = records[0].fields;
  if (head.size() == 2 && !Number(head[0]) && !Number(head[1])) {
    ref.name = head[1];
    first = 1;
  } else {
    const std::string base = path.substr(path.find_last_of('/') + 1);
    const auto dot = base.find_last_of('.');
    ref.name = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
  }
  for (std::size_t r = first; r < records.size(); ++r) {
    const std::vector<std::string>& f = records[r].fields;
    const auto x = f.size() == 2 ? Number(f[0]) : std::nullopt;
    const auto y = f.size() == 2 ? Number(f[1]) : std::nullopt;
    if (!x || !y) {
      std::string text;
      for (std::size_t k = 0; k < f.size(); ++k) text += (k > 0 ? "," : "") + f[k];
      return shown + ":" + std::to_string(records[r].line) + ": " + Shown(text) +
             " is not a point; a reference line is x,y points, two numbers a line";
    }
    ref.points.emplace_back(*x, *y);
  }
  if (ref.points.empty()) return shown + ": no points; a reference line is x,y points, one a line";
  return "";
}

// The layout: a picture of one panel, or a grid of them.
constexpr double kOneWidth = 960, kOneHeight = 600;
constexpr double kGridWidth = 1200;
constexpr double kTitleHeight = 40;
constexpr std::size_t kLegendEntries = 40;
constexpr double kCharWidth = 8;

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

// The text of a level in the legend: 0.95 is "95%".
std::string LevelText(double level) {
  char text[32];
  std::snprintf(text, sizeof text, "%g%%", level * 100);
  return text;
}

struct Entry {
  std::string text, style;
};

// The commands of the legend's strip at the bottom, `strip` pixels of a
// picture `height` high, `perRow` entries to a row: a plot of no data
// whose key holds the entries.
std::string LegendCommands(const std::vector<Entry>& entries, double strip, double height, std::size_t perRow) {
  char place[320];
  std::snprintf(place, sizeof place,
                "set origin 0,0\nset size 1,%.6g\nunset border\nunset tics\nunset title\nunset xlabel\nunset grid\n"
                "unset offsets\nset key center center horizontal maxcols %zu\nset xrange [0:1]\nset yrange [0:1]\n",
                strip / height, perRow);
  std::string g = place;
  g += "plot 2 notitle";  // a line out of the range, so that gnuplot has something to plot
  for (std::size_t k = 0; k < entries.size() && k < kLegendEntries; ++k)
    g += ", keyentry with " + entries[k].style + " title " + ecoplot::GnuplotString(entries[k].text);
  if (entries.size() > kLegendEntries)
    g += ", keyentry with lines lc rgb \"#ffffff\" title " +
         ecoplot::GnuplotString("and " + std::to_string(entries.size() - kLegendEntries) + " more");
  return g + "\n";
}

// A field's value in a scenario's name, or a line of the figure's title.
std::string Setting(const std::string& field, const std::optional<std::string>& value) {
  return velk::Printable(field) + (value ? "=" + velk::Printable(*value) : " not set");
}

// The picture of `rows` as the body of a gnuplot script (after its
// terminal and output), and its size; or why it is refused.
struct Picture {
  double width = 0, height = 0;
  std::string body, error;
};

Picture Draw(const Rows& all, const Options& options, const std::vector<Reference>& references, double level) {
  Picture pic;
  const std::string& field = *options.field;
  const auto fieldAt = std::find(all.setNames.begin(), all.setNames.end(), field);
  if (fieldAt == all.setNames.end()) {
    std::string known;
    for (const std::string& s : all.setNames) known += (known.empty() ? "" : ", ") + velk::Printable(s);
    pic.error = "--plot: " + Shown(field) + " is no set field of the files (" +
                (known.empty() ? std::string("they have none") : "theirs: " + known) + ")";
    return pic;
  }
  const std::size_t fx = static_cast<std::size_t>(fieldAt - all.setNames.begin());
  for (const std::string& name : options.names)
    if (std::none_of(all.rows.begin(), all.rows.end(), [&](const Row& r) { return r.name == name; })) {
      pic.error = "--name: no statistic named " + Shown(name) + " in the files";
      return pic;
    }

  // The rows drawn: those of the statistics asked for, with a mean.
  std::vector<const Row*> rows;
  std::vector<double> xs;
  for (const Row& r : all.rows) {
    if (!options.names.empty() && std::find(options.names.begin(), options.names.end(), r.name) == options.names.end())
      continue;
    const std::string what = velk::Printable(r.program) + " " + r.kind + " " + Shown(r.name);
    if (!r.values[fx]) {
      pic.error = "--plot: " + Shown(field) + " is not set for " + what + "; every statistic drawn needs its value";
      return pic;
    }
    const auto x = Number(*r.values[fx]);
    if (!x) {
      pic.error = "--plot: " + Shown(field) + " has the value " + Shown(*r.values[fx]) + " (" + what +
                  "), not a number; the swept field is drawn on a numeric axis";
      return pic;
    }
    if (!r.mean) continue;  // no replication had a mean: the grouping warns of it
    rows.push_back(&r);
    xs.push_back(*x);
  }
  if (rows.empty()) {
    pic.error = "--plot: no statistic with a mean to draw";
    return pic;
  }

  // The other set fields: those that vary among the rows drawn name the
  // scenarios; the rest go into the figure's title.
  std::vector<std::size_t> varying, constant;
  for (std::size_t k = 0; k < all.setNames.size(); ++k) {
    if (k == fx) continue;
    const bool varies = std::any_of(rows.begin(), rows.end(), [&](const Row* r) { return r->values[k] != rows[0]->values[k]; });
    (varies ? varying : constant).push_back(k);
  }
  using Scenario = std::vector<std::optional<std::string>>;
  std::vector<Scenario> scenarios;
  using PanelKey = std::tuple<std::string, std::string, std::string>;  // program, kind, name
  std::vector<PanelKey> panels;
  // Per panel, per scenario: its points.
  std::map<std::pair<std::size_t, std::size_t>, std::vector<Point>> lines;
  std::vector<std::size_t> runs;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = *rows[i];
    Scenario s;
    for (const std::size_t k : varying) s.push_back(r.values[k]);
    auto sc = std::find(scenarios.begin(), scenarios.end(), s);
    if (sc == scenarios.end()) sc = scenarios.insert(scenarios.end(), s);
    const PanelKey key{r.program, r.kind, r.name};
    auto p = std::find(panels.begin(), panels.end(), key);
    if (p == panels.end()) p = panels.insert(panels.end(), key);
    const double half = r.half.value_or(0);
    lines[{static_cast<std::size_t>(p - panels.begin()), static_cast<std::size_t>(sc - scenarios.begin())}].push_back(
        {xs[i], *r.mean, *r.mean - half, *r.mean + half});
    if (std::find(runs.begin(), runs.end(), r.n) == runs.end()) runs.push_back(r.n);
  }
  if (!references.empty() && panels.size() > 1) {
    pic.error = "--reference draws into one panel, and these files have " + std::to_string(panels.size()) +
                " statistics; pick one with --name";
    return pic;
  }
  for (auto& [where, points] : lines)
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });

  // Titles: the figure's names the programs and the fields that stay the
  // same; a panel's its statistic, with its program where there are
  // several and its kind where its name is not enough.
  std::vector<std::string> programs;
  for (const PanelKey& p : panels)
    if (std::find(programs.begin(), programs.end(), std::get<0>(p)) == programs.end()) programs.push_back(std::get<0>(p));
  std::string title;
  for (const std::string& p : programs) title += (title.empty() ? "" : ", ") + velk::Printable(p);
  std::string fixed;
  for (const std::size_t k : constant)
    if (rows[0]->values[k]) fixed += (fixed.empty() ? "" : ", ") + Setting(all.setNames[k], rows[0]->values[k]);
  if (!fixed.empty()) title += ": " + fixed;
  std::vector<std::string> panelTitles;
  for (const PanelKey& p : panels) {
    const auto& [program, kind, name] = p;
    std::string t = programs.size() > 1 ? velk::Printable(program) + ": " + velk::Printable(name) : velk::Printable(name);
    if (std::count_if(panels.begin(), panels.end(), [&](const PanelKey& q) {
          return std::get<0>(q) == program && std::get<2>(q) == name;
        }) > 1)
      t += " (" + kind + ")";
    panelTitles.push_back(t);
  }

  // The legend: each scenario's line, or the one line's; the interval; the
  // reference lines.
  const std::string ofRuns =
      runs.size() == 1 ? " of " + std::to_string(runs[0]) + (runs[0] == 1 ? " run" : " runs") : " of the runs";
  const std::string pointStyle = "yerrorlines lw 1.5 pt 7 ps 0.8 ";
  std::vector<Entry> legend;
  if (scenarios.size() == 1) {
    legend.push_back({"mean" + ofRuns + " and its " + LevelText(level) + " interval", pointStyle + ecoplot::LineStyle(0)});
  } else {
    for (std::size_t s = 0; s < scenarios.size(); ++s) {
      std::string text;
      for (std::size_t j = 0; j < varying.size(); ++j)
        text += (j > 0 ? ", " : "") + Setting(all.setNames[varying[j]], scenarios[s][j]);
      legend.push_back({text, pointStyle + ecoplot::LineStyle(s)});
    }
    legend.push_back({"bars: the " + LevelText(level) + " interval of the mean" + ofRuns,
                      "yerrorbars lw 1.5 pt 7 ps 0.8 lc rgb \"#000000\""});
  }
  const auto referenceStyle = [](std::size_t k) {
    return "lines lw 2 lc rgb \"#000000\" dt " + std::to_string(2 + k % 4);
  };
  for (std::size_t k = 0; k < references.size(); ++k)
    legend.push_back({velk::Printable(references[k].name), referenceStyle(k)});

  // The size: one panel alone, or a grid of two or three to a row; the
  // legend's strip below, as many rows as its entries need.
  const std::size_t n = panels.size();
  const std::size_t columns = n == 1 ? 1 : n <= 4 ? 2 : 3;
  const std::size_t gridRows = (n + columns - 1) / columns;
  pic.width = n == 1 ? kOneWidth : kGridWidth;
  const double panelHeight = n == 1 ? kOneHeight : columns == 2 ? 400 : 330;
  std::size_t longest = 0;
  for (const Entry& e : legend) longest = std::max(longest, e.text.size());
  const std::size_t shown = std::min(legend.size(), kLegendEntries + 1);
  const std::size_t perRow = std::clamp<std::size_t>(
      static_cast<std::size_t>((pic.width - 40) / (kCharWidth * static_cast<double>(longest) + 70)), 1, shown);
  const double strip = 20 * static_cast<double>((shown + perRow - 1) / perRow) + 20;
  const double area = panelHeight * static_cast<double>(gridRows);
  pic.height = kTitleHeight + area + strip;

  std::string& g = pic.body;
  // Texts are drawn as they stand: no markup of gnuplot's enhanced text.
  g += "set termoption noenhanced\n";
  g += "set multiplot title " + ecoplot::GnuplotString(title) + " font \",14\"\n";
  g += "set grid\nset key off\nset title font \",12\"\nset format x \"%g\"\nset format y \"%g\"\n";
  g += "set xlabel " + ecoplot::GnuplotString(velk::Printable(field)) + "\n";

  // The data, inline: a block per line of a panel (x, mean, the interval's
  // low and high end) and per reference line.
  std::map<std::pair<std::size_t, std::size_t>, std::string> blocks;
  for (const auto& [where, points] : lines) {
    const std::string name = "$p" + std::to_string(where.first + 1) + "s" + std::to_string(where.second + 1);
    blocks[where] = name;
    g += name + " << EOD\n";
    for (const Point& p : points) {
      ecoplot::AppendGnuplotNumber(g, p.x);
      for (const double v : {p.mean, p.low, p.high}) {
        g += ' ';
        ecoplot::AppendGnuplotNumber(g, v);
      }
      g += '\n';
    }
    g += "EOD\n";
  }
  for (std::size_t k = 0; k < references.size(); ++k) {
    g += "$ref" + std::to_string(k + 1) + " << EOD\n";
    for (const auto& [x, y] : references[k].points) {
      ecoplot::AppendGnuplotNumber(g, x);
      g += ' ';
      ecoplot::AppendGnuplotNumber(g, y);
      g += '\n';
    }
    g += "EOD\n";
  }
  for (std::size_t p = 0; p < n; ++p) {
    // Row by row from the top; a last row that is not full shares its width.
    const std::size_t row = p / columns;
    const std::size_t inRow = row + 1 == gridRows ? n - row * columns : columns;
    const Rect at{static_cast<double>(p % columns) * pic.width / static_cast<double>(inRow),
                  strip + area - static_cast<double>(row + 1) * panelHeight, pic.width / static_cast<double>(inRow),
                  panelHeight};
    char place[160];
    std::snprintf(place, sizeof place, "set origin %.6g,%.6g\nset size %.6g,%.6g\n", at.x / pic.width,
                  at.y / pic.height, at.w / pic.width, at.h / pic.height);
    g += place;
    g += "set title " + ecoplot::GnuplotString(panelTitles[p]) + "\n";
    // The x axis spans the panel's points and a little room at each end, so
    // that no bar lies on the frame; the y axis ends at ticks.
    double low = INFINITY, high = -INFINITY;
    for (const auto& [where, points] : lines)
      if (where.first == p)
        for (const Point& q : points) {
          low = std::min(low, q.x);
          high = std::max(high, q.x);
        }
    for (const Reference& ref : references)
      for (const auto& [x, y] : ref.points) {
        low = std::min(low, x);
        high = std::max(high, x);
      }
    const double pad = high > low ? (high - low) * 0.04 : std::max(std::fabs(low) * 0.1, 1.0);
    std::string range = "set xrange [";
    ecoplot::AppendGnuplotNumber(range, low - pad);
    range += ':';
    ecoplot::AppendGnuplotNumber(range, high + pad);
    g += range + "]\n";
    std::string plot;
    for (std::size_t k = 0; k < references.size(); ++k)
      plot += (plot.empty() ? "plot " : ", ") + ("$ref" + std::to_string(k + 1)) + " using 1:2 with " +
              referenceStyle(k) + " notitle";
    for (std::size_t s = 0; s < scenarios.size(); ++s) {
      const auto block = blocks.find({p, s});
      if (block == blocks.end()) continue;
      plot += (plot.empty() ? "plot " : ", ") + block->second + " using 1:2:3:4 with " + pointStyle +
              ecoplot::LineStyle(s) + " notitle";
    }
    g += plot + "\n";
  }
  g += LegendCommands(legend, strip, pic.height, perRow);
  g += "unset multiplot\nunset output\n";
  return pic;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The folder part of a path ("." when it has none), resolved.
std::string ResolvedFolder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char* r = realpath(folder.c_str(), nullptr);
  if (r == nullptr) return "";
  std::string s = r;
  std::free(r);
  return s;
}

}  // namespace

int TakeOption(int argc, char** argv, int& i, Options& options) {
  const std::string_view a = argv[i];
  for (const std::string_view option : {"--plot", "-o", "--name", "--reference"}) {
    // "--plot FIELD", or "--plot=FIELD" as velk-stats takes --level.
    const bool joined = option != "-o" && a.size() > option.size() && a.substr(0, option.size()) == option &&
                        a[option.size()] == '=';
    if (a != option && !joined) continue;
    std::string value;
    if (joined) {
      value = a.substr(option.size() + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      Usage(std::string(option) + " needs a value");
      return -1;
    }
    if (option == "--plot" || option == "-o") {
      std::optional<std::string>& slot = option == "--plot" ? options.field : options.output;
      if (slot) {
        Usage(std::string(option) + " is given twice");
        return -1;
      }
      slot = value;
    } else {
      (option == "--name" ? options.names : options.references).push_back(value);
    }
    return 1;
  }
  return 0;
}

int Main(const Options& options, const std::vector<std::string>& files, double level, bool csv) {
  if (!options.field) return Usage("-o, --name and --reference go with --plot");
  if (csv) return Usage("--csv and --plot do not go together: the picture is drawn instead of the table");
  if (!options.output) return Usage("--plot needs the picture's name: -o FILE.svg or -o FILE.png");
  const std::string& output = *options.output;
  if (velk::HoldsControl(output)) return Refuse("the picture's name holds a control character");
  const bool png = EndsWith(output, ".png") || EndsWith(output, ".PNG");
  if (!png && !EndsWith(output, ".svg") && !EndsWith(output, ".SVG"))
    return Refuse("the picture " + Shown(output) + " must be a .svg or a .png file");

  // Every file is read and checked before one is refused, as velk-stats does.
  std::vector<std::pair<std::string, velkstats::ResultsFile>> results;
  Rows summaries;
  std::vector<std::string> summaryFiles;
  bool damaged = false;
  const auto inputs = [&] {
    std::vector<std::string> all = files;
    all.insert(all.end(), options.references.begin(), options.references.end());
    return all;
  }();
  for (const std::string& file : inputs)
    if (velk::SameFile(velk::IdentifyFile(output), velk::IdentifyFile(file)))
      return Refuse("the picture " + Shown(output) + " is one of the files read; name another with -o");
  std::vector<Reference> references;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const std::string& file = inputs[k];
    const std::string shown = velk::Printable(file);
    int error = 0;
    const auto bytes = velkstats::ReadAll(file, error);
    if (!bytes) {
      std::fprintf(stderr, "velk-stats: cannot read %s: %s\n", shown.c_str(), std::strerror(error));
      damaged = true;
      continue;
    }
    if (k >= files.size()) {
      Reference ref;
      const std::string why = ReadReference(file, *bytes, ref);
      if (!why.empty()) {
        std::fprintf(stderr, "velk-stats: --reference %s\n", why.c_str());
        damaged = true;
      }
      references.push_back(std::move(ref));
      continue;
    }
    std::string quoting;
    const std::vector<Record> records = CsvRecords(*bytes, quoting);
    if (quoting.empty() && !records.empty() && IsSummaryHeader(records[0].fields)) {
      const std::string why = ReadSummary(records, summaries);
      if (!why.empty()) {
        std::fprintf(stderr, "velk-stats: %s:%s\n", shown.c_str(), why.c_str());
        damaged = true;
      }
      summaryFiles.push_back(file);
      continue;
    }
    velkstats::ResultsFile read = velkstats::ReadResults(*bytes);
    if (!read.ok()) {
      std::fprintf(stderr, "velk-stats: %s:%s\n", shown.c_str(), read.error.c_str());
      damaged = true;
      continue;
    }
    results.emplace_back(file, std::move(read));
  }
  if (damaged) return 2;
  if (!results.empty() && !summaryFiles.empty())
    return Refuse("--plot draws results files or velk-stats' CSV output, not both together (" +
                  velk::Printable(results[0].first) + " is a results file, " + velk::Printable(summaryFiles[0]) +
                  " velk-stats' output)");

  std::vector<std::string> warnings;
  Rows rows = results.empty() ? std::move(summaries) : Summed(results, level, warnings);
  // A group given twice in velk-stats' output would be two points at one place.
  std::map<std::tuple<std::string, std::vector<std::optional<std::string>>, std::string, std::string>, int> seen;
  for (const Row& r : rows.rows)
    if (++seen[{r.program, r.values, r.kind, r.name}] == 2)
      return Refuse("--plot: " + velk::Printable(r.program) + " " + r.kind + " " + Shown(r.name) +
                    " appears twice with the same set fields in velk-stats' output");

  const Picture pic = Draw(rows, options, references, level);
  if (!pic.error.empty()) return Refuse(pic.error);
  // The warnings of a picture that is drawn, as velk-stats gives them with its table.
  for (const std::string& w : warnings) std::fprintf(stderr, "velk-stats: %s\n", w.c_str());

  struct stat out {};
  if (stat(output.c_str(), &out) == 0 && S_ISDIR(out.st_mode))
    return Refuse("cannot write " + velk::Printable(output) + ": " + std::strerror(EISDIR));
  const std::string folder = ResolvedFolder(output);
  if (folder.empty()) return Refuse("cannot write " + velk::Printable(output) + ": " + std::strerror(errno));
  ecoplot::GnuplotPicture picture;
  if (const int e = picture.MakeTemporary(folder); e != 0)
    return Refuse("cannot write " + velk::Printable(output) + ": " + std::strerror(e));
  if (const int e = picture.Start(); e != 0)
    return Refuse(std::string("cannot run gnuplot (") + std::strerror(e) +
                  "); install it, for example with: apt-get install gnuplot-nox");
  char head[96];
  std::snprintf(head, sizeof head, "set terminal %s size %.0f,%.0f\n", png ? "pngcairo" : "svg", pic.width,
                pic.height);
  std::string script = head;
  script += "set output " + ecoplot::GnuplotString(picture.TemporaryPath()) + "\n";
  script += pic.body;
  std::fwrite(script.data(), 1, script.size(), picture.Script());
  switch (picture.Finish(png ? ecoplot::PictureKind::kPng : ecoplot::PictureKind::kSvg)) {
    case ecoplot::Drawn::kWhole:
      break;
    case ecoplot::Drawn::kFailed:
      return Refuse("gnuplot failed to draw " + velk::Printable(output));
    case ecoplot::Drawn::kCutShort:
      return Refuse("the picture gnuplot drew for " + velk::Printable(output) +
                    " is cut short (is the disk full?); it is not written");
  }
  if (const int e = picture.Publish(output); e != 0)
    return Refuse("cannot write " + velk::Printable(output) + ": " + std::strerror(e));
  std::printf("%s\n", output.c_str());
  return warnings.empty() ? 0 : 1;
}

}  // namespace statsplot
