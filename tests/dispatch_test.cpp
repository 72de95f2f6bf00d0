// The integrator's loops, and a model's equations written with
// VELK_EQUATIONS, are built for two instruction sets (baseline x86-64 and
// x86-64-v3); both must give the same bits. ECO and a 100-equation model are
// run in batch mode on each build and their data and report files compared
// byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/loop_build.hpp"
#include "calendar/event_calendar.hpp"
#include "model/eco_model.hpp"
#include "program/program_entry.hpp"
#include "report_fixture.hpp"
#include "sim/sim_common.hpp"

namespace velk {
namespace {

namespace fs = std::filesystem;
using test_files::ReadFile;

// A chain of 100 coupled, nonlinear equations whose steps the error test
// both accepts and rejects, so that every loop and both step proposals run.
void WideInit() {
  SimCommon& s = Sim;
  s.NumDD = kMaxEquations;
  s.NumSS = 0;
  for (int i = 1; i <= kMaxEquations; ++i) SS(i) = 0.5 + 0.4 * std::sin(0.7 * i);
  s.EndTime = 1.5_r;
  s.RecordDelta = 0.05_r;
  s.MaxStep = 0.05_r;
  s.MinStep = 0.0001_r;
  s.AbsError = 1.0E-7_r;
  s.RelError = 1.0E-7_r;
  s.NumRecorded = 11;
  for (int c = 2; c <= 11; ++c) {
    RecordedVarSpec& r = s.RecordedVars(c);
    r.VarKind = 1;
    r.VarIndex = static_cast<std::uint16_t>(10 * (c - 1) - 3);
    r.Title = "S" + std::to_string(r.VarIndex);
  }
}

// Its equations are built both ways too, and here as a model's own project
// may compile them: with products and sums that may be fused, which
// VELK_EQUATIONS must undo for its builds to agree.
#if VELK_WIDE_LOOPS
#pragma GCC push_options
#pragma GCC optimize("fp-contract=fast")
#endif
VELK_EQUATIONS(WideEquations) {
  const int n = Sim.NumDD;
  const auto ss = SS.View(1, n);
  const auto dd = DD.View(1, n);
  const double t = TNOW;
  dd[1] = std::sin(3 * t) - 2.5_r * ss[1];
  for (int i = 2; i <= n; ++i) dd[i] = (ss[i - 1] * ss[i - 1] - ss[i]) * (1 + 0.05 * i) + 0.01 * std::cos(t * i);
}
#if VELK_WIDE_LOOPS
#pragma GCC pop_options
#endif

ModelDefinition WideModel() {
  ModelDefinition m;
  m.programName = "wide";
  m.InitHook = WideInit;
  m.DerivHook = WideEquations;
  return m;
}

struct Outputs {
  std::string report, data;
};

class LoopBuilds : public report_test::ReportFixture {
 protected:
  LoopBuilds() : ReportFixture({.dirStem = "velk_loop_builds", .today = {1991, 3, 4}, .now = {10, 20}}) {}
  void TearDown() override {
    SelectLoopBuild(LoopBuild::kWide);  // back to the processor's choice
    ReportFixture::TearDown();
  }

  // One batch run of the model on the given build, in a folder of its own
  // (the report names its data file).
  Outputs Run(const ModelDefinition& model, LoopBuild build, const std::string& folder) {
    EXPECT_TRUE(SelectLoopBuild(build));
    ResetCalendar();
    ResetSimCommon();
    Hooks = ModelHooks{};
    fs::create_directory(dir_ / folder);
    fs::current_path(dir_ / folder);
    std::string program = model.programName, batch = "--batch";
    char* argv[] = {program.data(), batch.data(), nullptr};
    EXPECT_EQ(RunProgram(2, argv, model), kExitOk);
    fs::current_path(dir_);
    return {ReadFile(dir_ / folder / model.reportFileName), ReadFile(dir_ / folder / model.dataFileName)};
  }
};

TEST_F(LoopBuilds, GiveTheSameFilesForEcoAndAHundredEquations) {
  struct Case {
    const char* stem;
    ModelDefinition model;
    std::size_t minDataLines;
  };
  const Case cases[] = {{"ECO", eco::Model(), 80}, {"WIDE", WideModel(), 30}};
  if (!WideLoopsAvailable())
    std::cout << "This processor has no x86-64-v3 (AVX2): only the baseline build is run.\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem);
    const Outputs base = Run(c.model, LoopBuild::kBaseline, std::string(c.stem) + "_B");
    // The run itself went through: data lines and the report are there.
    std::size_t lines = 0;
    for (char ch : base.data) lines += ch == '\n';
    EXPECT_GE(lines, c.minDataLines);
    EXPECT_FALSE(base.report.empty());
    if (!WideLoopsAvailable()) continue;
    const Outputs wide = Run(c.model, LoopBuild::kWide, std::string(c.stem) + "_W");
    EXPECT_TRUE(wide.data == base.data) << "data files differ";
    EXPECT_TRUE(wide.report == base.report) << "report files differ";
  }
}

// The files print fewer digits than the equations store, so the stored
// derivatives themselves are compared too, over many states: a product and
// sum fused in one build would round differently in some of them.
TEST(ModelEquationBuilds, StoreTheSameDerivatives) {
  if (!WideLoopsAvailable()) GTEST_SKIP() << "This processor has no x86-64-v3 (AVX2).";
  ResetSimCommon();
  Sim.NumDD = kMaxEquations;
  std::uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(seed >> 11) * 0x1.0p-53;
  };
  // ECO's equations store SS(6) as well.
  for (void (*equations)() : {WideEquations, eco::Equations}) {
    int differing = 0;
    for (int k = 0; k < 2000; ++k) {
      for (int i = 1; i <= kMaxEquations; ++i) SS(i) = 4 * next() - 2;
      const Real in6 = SS(6);
      TNOW = 10 * next();
      double dd[2][kMaxEquations + 1], ss6[2];
      for (const LoopBuild build : {LoopBuild::kBaseline, LoopBuild::kWide}) {
        SS(6) = in6;
        ASSERT_TRUE(SelectLoopBuild(build));
        equations();
        for (int i = 1; i <= kMaxEquations; ++i) dd[build == LoopBuild::kWide][i] = DD(i);
        ss6[build == LoopBuild::kWide] = SS(6);
      }
      for (int i = 1; i <= kMaxEquations; ++i) differing += std::memcmp(&dd[0][i], &dd[1][i], sizeof(double)) != 0;
      differing += std::memcmp(&ss6[0], &ss6[1], sizeof(double)) != 0;
    }
    EXPECT_EQ(differing, 0) << (equations == WideEquations ? "a hundred equations" : "ECO");
  }
  SelectLoopBuild(LoopBuild::kWide);
}

}  // namespace
}  // namespace velk
