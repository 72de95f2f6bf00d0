#include "app/eco_plot_summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/eco_plot_layout.hpp"

namespace ecoplot {

namespace {

constexpr std::size_t kChunk = 16384;  // each reader's buffer: many runs are read at once

// One run of a group, read at its own place in its file.
struct Side {
  const DataFile* file;
  const RunPlan* plan;
  std::unique_ptr<DataReader> reader;
  std::string name;
};

// The values of a slot (a panel of the group) at one row's time, and
// whether a run has a gap there.
struct Sum {
  std::vector<double> values;
  bool gap = false;
};

std::string Changed(const DataFile& file) { return "eco-plot: " + file.name + " changed while it was read; nothing is drawn\n"; }

// The runs of g, each with a reader at its first row, their shortest, and
// the slots of the panels (g.slot); 0, or the exit status with `message`.
int OpenSides(const std::vector<DataFile>& files, std::size_t panelCount, Group& g, std::vector<Side>& sides,
              const RunPlan*& shortest, std::size_t& slots, std::string& message) {
  g.slot.assign(panelCount, std::string::npos);
  for (const auto& [f, r] : g.runs) {
    const DataFile& file = files[f];
    const RunPlan& plan = file.runs[r];
    auto reader = std::make_unique<DataReader>(file.Source(), file.name, plan.start, kChunk);
    if (reader->Next() != Item::kHeader || reader->Next() != Item::kData ||
        reader->Header().title != plan.header.title || reader->Header().columns != plan.header.columns) {
      message = Changed(file);
      return 1;
    }
    sides.push_back({&file, &plan, std::move(reader), RunName(files, f, r, false)});
    if (shortest == nullptr || plan.rows < shortest->rows) shortest = &plan;
    for (const std::size_t p : plan.panels)
      if (g.slot[p] == std::string::npos) g.slot[p] = slots++;
  }
  return 0;
}

// Row i of every run into the sums of the slots, at the time x0 of the
// first run's row; 0, or the exit status with `message`.
int ReadRow(std::vector<Side>& sides, const Group& g, std::uint64_t i, std::vector<Sum>& sums, double& x0,
            std::string& message) {
  for (Sum& s : sums) {
    s.values.clear();
    s.gap = false;
  }
  for (std::size_t j = 0; j < sides.size(); ++j) {
    Side& side = sides[j];
    if (side.reader->Next() != Item::kRow) {
      message = Changed(*side.file);
      return 1;
    }
    const std::vector<double>& v = side.reader->Values();
    if (j == 0) {
      x0 = v[0];
    } else if (!(v[0] == x0 || (!std::isfinite(v[0]) && !std::isfinite(x0)))) {
      std::string here, there;
      AppendGnuplotNumber(here, v[0]);
      AppendGnuplotNumber(there, x0);
      message = "eco-plot: --summary: data line " + std::to_string(i) + " of " + side.name + " is at time " + here +
                " where that of " + sides[0].name + " is at " + there +
                "; replications are summed up at the same times only (the same RecordDelta, no lines at events)\n";
      return 2;
    }
    for (std::size_t k = 0; k < side.plan->panels.size(); ++k) {
      Sum& s = sums[g.slot[side.plan->panels[k]]];
      const double y = v[ValueColumn(side.plan->header, k)];
      if (!std::isfinite(y)) {
        s.gap = true;
        continue;
      }
      s.values.push_back(y);
    }
  }
  return 0;
}

// The mean and the band's edges of each slot at a row's time, into row from
// its column 1: the mean, the low and the high edge of slot s at 1 + 3s...
void SummaryRow(const std::vector<Sum>& sums, Band band, velk::StudentQuantiles& quantile, std::vector<double>& row) {
  for (std::size_t s = 0; s < sums.size(); ++s) {
    // The mean, the spread and the half-width as velk-stats works them
    // out, so that the two agree on the same values.
    const velk::Summary summary = velk::Summarise(sums[s].values, quantile);
    double mean = sums[s].gap || summary.n == 0 ? NAN : *summary.mean;
    double low = summary.min.value_or(NAN), high = summary.max.value_or(NAN);
    if (band == Band::kConfidence) {
      const double half = summary.half.value_or(NAN);
      low = mean - half;
      high = mean + half;
    }
    if (std::isnan(mean)) low = high = NAN;
    row[1 + 3 * s] = mean;
    row[2 + 3 * s] = low;
    row[3 + 3 * s] = high;
  }
}

}  // namespace

std::vector<Group> MakeGroups(const std::vector<DataFile>& files) {
  std::vector<Group> groups;
  const bool pooled = files.size() > 1 && std::all_of(files.begin(), files.end(), [](const DataFile& f) {
    return f.RunsWithRows() <= 1;
  });
  for (std::size_t f = 0; f < files.size(); ++f) {
    if (!pooled || groups.empty()) {
      groups.emplace_back();
      groups.back().name = pooled || files.size() == 1 ? "" : files[f].Shown();
      groups.back().what = pooled ? "the runs of the " + std::to_string(files.size()) + " files" : files[f].name;
    }
    for (std::size_t r = 0; r < files[f].runs.size(); ++r)
      if (files[f].runs[r].rows > 0) groups.back().runs.emplace_back(f, r);
  }
  groups.erase(std::remove_if(groups.begin(), groups.end(), [](const Group& g) { return g.runs.empty(); }),
               groups.end());
  return groups;
}

int Summarise(const std::vector<DataFile>& files, std::size_t panelCount, Band band,
              velk::StudentQuantiles& quantile, std::size_t pixels, Group& g, std::string& message) {
  std::vector<Side> sides;
  const RunPlan* shortest = nullptr;
  std::size_t slots = 0;
  if (const int rc = OpenSides(files, panelCount, g, sides, shortest, slots, message); rc != 0) return rc;
  // Series 3s, 3s + 1 and 3s + 2 of the thinning: the mean, the band's low
  // and high edge of the panel in slot s, from columns 1 + 3s... of a row.
  std::vector<std::size_t> series;
  for (std::size_t s = 0; s < 3 * slots; ++s) series.push_back(1 + s);
  const std::uint64_t rows = shortest->rows;
  std::optional<RunThinner> thinner;
  if (Thinned(rows, pixels)) thinner.emplace(pixels, shortest->low, shortest->high, series);
  std::vector<std::vector<Point>> kept(3 * slots);
  std::vector<Sum> sums(slots);
  std::vector<double> row(1 + 3 * slots);
  for (std::uint64_t i = 1; i <= rows; ++i) {
    if (const int rc = ReadRow(sides, g, i, sums, row[0], message); rc != 0) return rc;
    SummaryRow(sums, band, quantile, row);
    if (thinner) {
      thinner->Add(row);
    } else {
      for (std::size_t s = 0; s < 3 * slots; ++s) kept[s].push_back({row[0], row[1 + s]});
    }
  }
  if (thinner)
    for (std::size_t s = 0; s < 3 * slots; ++s) kept[s] = thinner->Points(s);
  g.mean.assign(panelCount, {});
  g.low.assign(panelCount, {});
  g.high.assign(panelCount, {});
  for (std::size_t p = 0; p < panelCount; ++p) {
    if (g.slot[p] == std::string::npos) continue;
    g.mean[p] = std::move(kept[3 * g.slot[p]]);
    g.low[p] = std::move(kept[3 * g.slot[p] + 1]);
    g.high[p] = std::move(kept[3 * g.slot[p] + 2]);
  }
  if (std::any_of(sides.begin(), sides.end(), [&](const Side& s) { return s.plan->rows != rows; })) {
    std::string end;
    AppendGnuplotNumber(end, shortest->high);
    std::fprintf(stderr,
                 "eco-plot: %s: the runs end after different numbers of data lines; the summary is drawn up to "
                 "time %s, as far as every run goes\n",
                 g.what.c_str(), end.c_str());
  }
  return 0;
}

}  // namespace ecoplot
