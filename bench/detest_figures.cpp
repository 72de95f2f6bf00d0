// velk_detest_figures OUTDIR: the work-precision figures of the fifteen
// problems of detest_problems.hpp, the framework against Odeint's
// controlled dopri5 and cash_karp54. It writes, into OUTDIR,
//   detest_d5.csv   D5's runs at each tolerance (error and evaluations of
//                   each method),
//   detest_all.csv  the whole set at each tolerance (the geometric mean of
//                   the fifteen errors, the sum of the evaluations),
//   detest.gp       the gnuplot script that draws both, log-log, as
//                   work-precision-d5.svg and work-precision-set.svg (gnuplot -e 'fmt="png"'
//                   detest.gp draws PNG files instead),
// and prints the figures: per problem the slope of log error against log
// tolerance, the evaluations against each peer's at equal error, and the
// smallest error the framework reaches (the floor that the 6-byte store
// sets), then their summaries over the set.
//
// doc/work-precision-d5.svg and doc/work-precision-set.svg were made so, after make bench:
//   build-bench/bench/velk_detest_figures /tmp/wp && (cd /tmp/wp && gnuplot detest.gp)
//   cp /tmp/wp/work-precision-d5.svg /tmp/wp/work-precision-set.svg doc/
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "detest_runs.hpp"

namespace {

using namespace velk_bench::detest;

constexpr Method kMethods[] = {Method::Velk, Method::Dopri5, Method::CashKarp54};

struct Summary {
  std::vector<double> values;
  void Add(double v) {
    if (v > 0) values.push_back(v);
  }
  double GeometricMean() const {
    double s = 0;
    for (double v : values) s += std::log(v);
    return values.empty() ? 0 : std::exp(s / double(values.size()));
  }
  double Min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
  double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

const char kScript[] = R"gp(# Work-precision figures written by velk_detest_figures: evaluations of
# the equations against the error achieved at t = 20, log-log.
if (!exists("fmt")) fmt = "svg"
if (fmt eq "svg") set terminal svg size 640,480 dynamic font "sans,12" background rgb "white"; else set terminal pngcairo size 640,480 font "sans,10"
set datafile separator ","
set logscale xy
set format x "10^{%L}"
set grid
set key top right
set xlabel "error at t = 20 (largest component)"
set ylabel "evaluations of the equations"
set output "work-precision-d5.".fmt
set title "D5 (two-body orbit, eccentricity 0.9), tolerances 1e-3 to 1e-9"
plot "detest_d5.csv" using 2:3 with linespoints pt 7 title "VELK (Fehlberg 4(5))", \
     "" using 4:5 with linespoints pt 5 title "Odeint dopri5", \
     "" using 6:7 with linespoints pt 9 title "Odeint cash_karp54" noenhanced
set output "work-precision-set.".fmt
set title "15 problems (A1-A3, B1, B2, B4, C1, C2, D1-D5, E2, E3), tolerances 1e-3 to 1e-9"
set xlabel "geometric mean over the problems of the error at t = 20"
set ylabel "evaluations, sum over the problems"
plot "detest_all.csv" using 2:3 with linespoints pt 7 title "VELK (Fehlberg 4(5))", \
     "" using 4:5 with linespoints pt 5 title "Odeint dopri5", \
     "" using 6:7 with linespoints pt 9 title "Odeint cash_karp54" noenhanced
set output
)gp";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velk_detest_figures OUTDIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  const std::string scratch = (out / "runs").string();
  const std::vector<double> tolerances = Tolerances();
  const std::vector<double> floorTolerances = {1.0E-10, 1.0E-11, 1.0E-12, 1.0E-13, 1.0E-14};

  // runs[method][problem][tolerance]
  std::vector<std::vector<std::vector<Point>>> runs(std::size(kMethods));
  for (std::size_t m = 0; m < std::size(kMethods); ++m)
    for (const Problem& p : AllProblems()) runs[m].push_back(Runs(kMethods[m], p, tolerances, scratch));

  std::printf("%-4s %7s %14s %14s %12s %12s\n", "", "slope", "vs dopri5", "vs cash_karp", "floor", "dopri5's");
  Summary slopes, toDopri, toCashKarp, floors;
  for (std::size_t k = 0; k < AllProblems().size(); ++k) {
    const Problem& p = AllProblems()[k];
    // The slope of log error against log tolerance over the tolerances 1e-3 to 1e-9.
    const double slope = Slope(runs[0][k]);
    const double rd = RatioAtEqualError(runs[0][k], runs[1][k]);
    const double rc = RatioAtEqualError(runs[0][k], runs[2][k]);
    // The floor: the smallest error reached at any tolerance down to 1e-14,
    // beside dopri5's (in doubles) as a measure of what the problem itself
    // makes of rounding errors.
    double floor = 0, peerFloor = 0;
    for (double tol : floorTolerances) {
      const Point f = Run(Method::Velk, p, tol, scratch);
      if (f.error > 0 && (floor == 0 || f.error < floor)) floor = f.error;
      const Point g = Run(Method::Dopri5, p, tol, scratch);
      if (g.error > 0 && (peerFloor == 0 || g.error < peerFloor)) peerFloor = g.error;
    }
    for (const Point& r : runs[0][k])
      if (r.error > 0 && (floor == 0 || r.error < floor)) floor = r.error;
    std::printf("%-4s %7.2f %14.2f %14.2f %12.1e %12.1e\n", p.name, slope, rd, rc, floor, peerFloor);
    slopes.Add(slope);
    toDopri.Add(rd);
    toCashKarp.Add(rc);
    floors.Add(floor);
  }
  std::printf("slope of log error against log tolerance: %.2f to %.2f\n", slopes.Min(), slopes.Max());
  std::printf("evaluations at equal error against dopri5: geometric mean %.2f (%.2f to %.2f)\n",
              toDopri.GeometricMean(), toDopri.Min(), toDopri.Max());
  std::printf("evaluations at equal error against cash_karp54: geometric mean %.2f (%.2f to %.2f)\n",
              toCashKarp.GeometricMean(), toCashKarp.Min(), toCashKarp.Max());
  std::printf("smallest error reached (tolerances down to 1e-14): %.1e to %.1e\n", floors.Min(), floors.Max());

  std::size_t d5 = 0;
  while (AllProblems()[d5].id != Id::D5) ++d5;
  {
    std::ofstream csv(out / "detest_d5.csv");
    csv << "tolerance,velk_error,velk_evaluations,dopri5_error,dopri5_evaluations,cash_karp54_error,"
           "cash_karp54_evaluations\n";
    for (std::size_t t = 0; t < tolerances.size(); ++t) {
      csv << tolerances[t];
      for (std::size_t m = 0; m < std::size(kMethods); ++m)
        csv << ',' << runs[m][d5][t].error << ',' << runs[m][d5][t].evaluations;
      csv << '\n';
    }
  }
  {
    std::ofstream csv(out / "detest_all.csv");
    csv << "tolerance,velk_error,velk_evaluations,dopri5_error,dopri5_evaluations,cash_karp54_error,"
           "cash_karp54_evaluations\n";
    for (std::size_t t = 0; t < tolerances.size(); ++t) {
      csv << tolerances[t];
      for (std::size_t m = 0; m < std::size(kMethods); ++m) {
        Summary errors;
        long evaluations = 0;
        for (std::size_t k = 0; k < AllProblems().size(); ++k) {
          errors.Add(runs[m][k][t].error);
          evaluations += runs[m][k][t].evaluations;
        }
        csv << ',' << errors.GeometricMean() << ',' << evaluations;
      }
      csv << '\n';
    }
  }
  std::ofstream(out / "detest.gp") << kScript;
  std::filesystem::remove_all(scratch);
  return 0;
}
