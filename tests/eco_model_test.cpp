// The ECO model: its equations at given states and times, and the batch run
// of the program, whose recorded values are compared with an accurate
// solution of the same linear system computed here.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/text_file.hpp"
#include "calendar/event_calendar.hpp"
#include "model/eco_model.hpp"
#include "program/program_entry.hpp"
#include "program/reset.hpp"
#include "report_fixture.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"

namespace velk {
namespace {

using test_files::ReadFile;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The five compartments as a system: x1' = r(t) - 4.03 x1, and so on.
using State = std::array<long double, 5>;
const long double kTwoPi = 6.283185307179586476925286766559L;

long double Solar(long double t) { return 95.9L * (1 + 0.635L * std::sin(kTwoPi * t)); }

State Rates(long double t, const State& x) {
  return {Solar(t) - 4.03L * x[0], 0.48L * x[0] - 17.87L * x[1], 4.85L * x[1] - 4.65L * x[2],
          2.55L * x[0] + 6.12L * x[1], x[0] + 6.9L * x[1] + 2.7L * x[2]};
}

// Classical fourth-order Runge-Kutta with steps of at most 1.0E-5: its
// error is far below the millionths the data file shows.
State Advance(State x, long double from, long double to) {
  const long double kStep = 1.0E-5L;
  const long n = std::lround(std::ceil((to - from) / kStep - 1.0E-9L));
  if (n <= 0) return x;
  const long double h = (to - from) / n;
  auto axpy = [](const State& a, long double f, const State& b) {
    State r;
    for (int i = 0; i < 5; ++i) r[i] = a[i] + f * b[i];
    return r;
  };
  for (long k = 0; k < n; ++k) {
    const long double t = from + k * h;
    const State k1 = Rates(t, x);
    const State k2 = Rates(t + h / 2, axpy(x, h / 2, k1));
    const State k3 = Rates(t + h / 2, axpy(x, h / 2, k2));
    const State k4 = Rates(t + h, axpy(x, h, k3));
    for (int i = 0; i < 5; ++i) x[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
  }
  return x;
}

const State kStart{0.83L, 0.003L, 0.0001L, 0, 0};

struct EquationCase {
  const char* name;
  double t;
  double x[5];
  double solar, dd[5];
};

class EcoModel : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
};

TEST_F(EcoModel, EquationsGiveTheSolarInputAndTheFiveDerivatives) {
  const EquationCase cases[] = {
      {"initial values at 0", 0, {0.83, 0.003, 0.0001, 0, 0}, 95.9, {92.5551, 0.34479, 0.014085, 2.13486, 0.85097}},
      // Compartments 4 and 5 are read by no equation.
      {"peak of the input", 0.25, {1, 2, 3, 100, 200}, 156.7965, {152.7665, -35.26, -4.25, 14.79, 22.9}},
      {"trough of the input", 0.75, {1, 0, 0, 0, 0}, 35.0035, {30.9735, 0.48, 0, 2.55, 1}},
      {"second cycle", 1.25, {0, 0, 1, 0, 0}, 156.7965, {156.7965, 0, -4.65, 0, 2.7}},
      {"half a cycle", 0.5, {0, 1, 0, 0, 0}, 95.9, {95.9, -17.87, 4.85, 6.12, 6.9}},
  };
  for (const EquationCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSimCommon();
    for (int i = 1; i <= 5; ++i) SS(i) = c.x[i - 1];
    TNOW = c.t;
    eco::Equations();
    // Constants and stores are 6-byte reals: about 12 significant digits.
    EXPECT_NEAR(SS(6), c.solar, 1.0E-9);
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(DD(i), c.dd[i - 1], 1.0E-10 * (1 + std::fabs(c.dd[i - 1]))) << i;
  }
}

TEST_F(EcoModel, InitialValuesLeaveTheSolarInputUntilTheFirstEvaluation) {
  eco::InitialValues();
  EXPECT_EQ(SS(6), 0);
  EXPECT_EQ(Sim.MinStep, 0.0025_r);
  EXPECT_EQ(Sim.AbsError, 0);
  EXPECT_EQ(Sim.NumDD, 5);
  EXPECT_EQ(Sim.NumSS, 1);
}

// A batch run of the whole program, which names its files after the model.
class EcoRun : public report_test::ReportFixture {
 protected:
  EcoRun() : ReportFixture({.dirStem = "velk_eco", .today = {1991, 3, 4}, .now = {10, 20}}) {}
};

TEST_F(EcoRun, BatchRunRecordsTwoSolarCyclesAccurately) {
  std::string program = "eco", batch = "--batch";
  char* argv[] = {program.data(), batch.data(), nullptr};
  ASSERT_EQ(RunProgram(2, argv, eco::Model()), 0);

  const std::vector<std::string> lines = Lines(ReadFile("ECO.DAT"));
  // The columns: time, then the six compartments by title.
  const std::string b2 = "  ", zero = "        0";
  auto column = [&](const char* id, const char* title, int index) {
    std::string t = title;
    t.resize(15, ' ');
    return std::string("; ") + id + ": " + t + b2 + "SS(  " + std::to_string(index) + ")" + b2 + "REAL    " + b2 +
           zero + b2 + zero;
  };
  const std::vector<std::string> head{
      "; COLUMNS=   7: FORMAT=ASCII",
      "; HEADER -----Title-----  --Unit-  --Type--  ---Max---  ---Min---",
      "; C0001: TNEXT            TIME     REAL       2.00E+00   0.00E+00",
      column("C0002", "Plants", 1),
      column("C0003", "Herbivores", 2),
      column("C0004", "Carnovores", 3),
      column("C0005", "Organic", 4),
      column("C0006", "Environment", 5),
      column("C0007", "Solar Energy", 6),
      ";$DATA",
  };
  ASSERT_GE(lines.size(), 17u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.begin() + 17), head);

  std::vector<std::vector<double>> rows;
  for (std::size_t k = 17; k < lines.size(); ++k) {
    ASSERT_EQ(lines[k].size(), 15u * 7) << lines[k];
    std::istringstream in(lines[k]);
    std::vector<double> row;
    for (double v; in >> v;) row.push_back(v);
    ASSERT_EQ(row.size(), 7u);
    rows.push_back(row);
  }
  // A line at 0, one at the end of the first step, one at each of the 80
  // recording points up to 2.0 (the clock does not pass EndTime there, so
  // one more step follows) and one at 2.025, after which the run ends.
  ASSERT_EQ(rows.size(), 83u);
  EXPECT_EQ(rows[0][0], 0);
  EXPECT_GT(rows[1][0], 0);
  EXPECT_LT(rows[1][0], 0.025);
  for (std::size_t k = 2; k < rows.size(); ++k) EXPECT_NEAR(rows[k][0], 0.025 * double(k - 1), 1.0E-9) << k;

  // Every value against the accurate solution at the time shown, within
  // 1.0E-5 relative plus 1.0E-6, plus the file's rounding to six decimals.
  // The first step's end time is itself rounded: there the value may move
  // by its rate of change times 5.0E-7 as well.
  State x = kStart;
  long double at = 0;
  double worst = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(rows[k][0]);
    const long double t = rows[k][0];
    const State ref = t >= at ? Advance(x, at, t) : Advance(kStart, 0, t);
    if (k != 1) {  // the rest goes on from the recording points
      x = ref;
      at = t;
    }
    const State rate = Rates(t, ref);
    for (int i = 0; i < 6; ++i) {
      const double expected = double(i < 5 ? ref[i] : Solar(t));
      double bound = 1.0E-5 * std::fabs(expected) + 1.0E-6 + 5.0E-7;
      if (k == 1 && i < 5) bound += 5.0E-7 * double(std::fabs(rate[i]));
      if (k == 1 && i == 5) bound += 5.0E-7 * 95.9 * 0.635 * double(kTwoPi);
      const double error = std::fabs(rows[k][i + 1] - expected);
      EXPECT_LE(error, bound) << "column " << i + 2;
      worst = std::fmax(worst, error / bound);
    }
  }
  RecordProperty("WorstErrorOverBound", std::to_string(worst));

  EXPECT_EQ(ReadFile("ECO.RPT").find("SPECIFIED LOCAL ERROR EXCEEDED"), std::string::npos);
  EXPECT_EQ(console_.find("SPECIFIED LOCAL ERROR EXCEEDED"), std::string::npos);
}

// The report reaches the disk in blocks, never later than the run's data:
// the echo before the first step, a line the model writes during the run
// with the next data line, the summary when the run ends.
std::string gReportOnDisk;
bool gWroteMidRun = false;

void EquationsLookingAtTheReport() {
  eco::Equations();
  if (!gWroteMidRun && double(TNOW) > 0.5) {
    ReportFile << "A LINE OF THE MODEL'S" << kEol;
    gWroteMidRun = true;
  }
  if (gReportOnDisk.empty() && double(TNOW) > 1.0) gReportOnDisk = ReadFile("ECO.RPT");
}

TEST_F(EcoRun, TheReportIsOnDiskWithTheRunsData) {
  ModelDefinition model = eco::Model();
  model.DerivHook = EquationsLookingAtTheReport;
  gReportOnDisk.clear();
  gWroteMidRun = false;
  std::string program = "eco", batch = "--batch";
  char* argv[] = {program.data(), batch.data(), nullptr};
  ASSERT_EQ(RunProgram(2, argv, model), 0);
  const std::string report = ReadFile("ECO.RPT");
  ASSERT_FALSE(gReportOnDisk.empty());
  EXPECT_EQ(report.compare(0, gReportOnDisk.size(), gReportOnDisk), 0);
  EXPECT_NE(gReportOnDisk.find("A LINE OF THE MODEL'S\r\n"), std::string::npos);
  EXPECT_LT(gReportOnDisk.size(), report.size());  // the summary came at the end
}

}  // namespace
}  // namespace velk
