// The check of a model's set-up before a run: what the model's InitHook
// writes is checked with the rest, a refused field is named as the model's
// code writes it, with its value and what it may hold, and the refusal ends
// the program before any file exists (the first run) or at the end of the
// report (a later run).
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "calendar/event_calendar.hpp"
#include "config/setup_check.hpp"
#include "executive/run_driver.hpp"
#include "program/program_entry.hpp"
#include "report_fixture.hpp"
#include "sim/block_layout.hpp"
#include "sim/sim_common.hpp"
#include "test_files.hpp"
#include "test_names.hpp"

namespace velk {
namespace {

// A ball's set-up, as the bouncing-ball example writes it: two equations
// (the height SS(1), the velocity SS(2)), a state event on the height
// falling through 0, both variables recorded.
void BallSetUp() {
  SimCommon& s = Sim;
  s.NumDD = 2;
  SS(1) = 10;
  s.EndTime = 1;
  s.MaxStep = 0.05_r;
  s.MinStep = 0.0001_r;
  s.RecordDelta = 0.1_r;
  s.NumStateEvents = 1;
  StateEventSpec& e = s.StateEvents(1);
  e.EventCode = 1;
  e.VarKind = VarKind::SS;
  e.VarIndex = 1;
  e.Direction = Direction::Falling;
  e.ThresholdKind = ThresholdKind::Constant;
  e.SetThresholdValue(0);
  s.NumRecorded = 3;
  for (int i = 2; i <= 3; ++i) {
    s.RecordedVars(i).VarKind = VarKind::SS;
    s.RecordedVars(i).VarIndex = static_cast<std::uint16_t>(i - 1);
  }
}

struct Case {
  const char* what;
  std::function<void(SimCommon&)> change;  // what the model's InitHook writes after BallSetUp
  std::optional<std::string> refused;      // the line of the check
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases{
      {"the ball as it is", [](SimCommon&) {}, std::nullopt},
      // The coded fields, named with their codes.
      {"a secondary priority 7", [](SimCommon& s) { s.SecondaryPriority = 7; },
       "SecondaryPriority is 7: 0 (FIFO), 1 (LIFO), 2 (LEF) or 3 (HEF)"},
      {"a watched kind 7", [](SimCommon& s) { s.StateEvents(1).VarKind = 7; },
       "StateEvents(1).VarKind is 7: 0 (DD), 1 (SS) or 2 (XX)"},
      {"a direction 7", [](SimCommon& s) { s.StateEvents(1).Direction = 7; },
       "StateEvents(1).Direction is 7: 0 (either), 1 (falling) or 2 (rising)"},
      {"a threshold kind 7", [](SimCommon& s) { s.StateEvents(1).ThresholdKind = 7; },
       "StateEvents(1).ThresholdKind is 7: 0 (DD), 1 (SS), 2 (XX) or 3 (Constant)"},
      {"a recorded kind 7", [](SimCommon& s) { s.RecordedVars(3).VarKind = 7; },
       "RecordedVars(3).VarKind is 7: 0 (DD), 1 (SS) or 2 (XX)"},
      // SS and DD past the equations: never computed, never crossing.
      {"a recorded SS past the equations", [](SimCommon& s) { s.RecordedVars(3).VarIndex = 3; },
       "RecordedVars(3).VarIndex is 3: 1 to 2 (NumEquations) for SS"},
      {"a watched DD past the equations",
       [](SimCommon& s) {
         s.StateEvents(1).VarKind = VarKind::DD;
         s.StateEvents(1).VarIndex = 3;
       },
       "StateEvents(1).VarIndex is 3: 1 to 2 (NumEquations) for DD"},
      {"a threshold SS past the equations",
       [](SimCommon& s) {
         s.StateEvents(1).ThresholdKind = ThresholdKind::SS;
         s.StateEvents(1).SetThresholdIndex(3);
       },
       "StateEvents(1).ThresholdIndex is 3: 1 to 2 (NumEquations) for SS"},
      // Texts go into the report and the data file as they are: a control
      // character would split or garble their lines. Code page 437's
      // letters are texts like any other.
      {"a user name ending in a line end", [](SimCommon& s) { s.UserName = "Ball\r\n"; },
       "UserName is 'Ball\\r\\n': a text without control characters"},
      {"a column title holding an escape sequence", [](SimCommon& s) { s.RecordedVars(3).Title = "v\x1B[2J"; },
       "RecordedVars(3).Title is 'v\\x1B[2J': a text without control characters"},
      {"a title in code page 437 letters", [](SimCommon& s) { s.RecordedVars(2).Title = "H\x94he \xF8" "C"; },
       std::nullopt},
      // What runs as it is: a state equation counts among the equations, XX
      // goes to 100 whatever the count, a watched constant stops the run with
      // its own processor error (1010), and without equations SS and DD are
      // the model's own values.
      {"a state equation recorded",
       [](SimCommon& s) {
         s.NumSS = 1;
         s.RecordedVars(3).VarIndex = 3;
       },
       std::nullopt},
      {"XX(100) recorded, watched and as the threshold",
       [](SimCommon& s) {
         s.RecordedVars(3).VarKind = VarKind::XX;
         s.RecordedVars(3).VarIndex = 100;
         StateEventSpec& e = s.StateEvents(1);
         e.VarKind = VarKind::XX;
         e.VarIndex = 100;
         e.ThresholdKind = ThresholdKind::XX;
         e.SetThresholdIndex(100);
       },
       std::nullopt},
      {"a watched constant", [](SimCommon& s) { s.StateEvents(1).VarKind = 3; }, std::nullopt},
      {"no equations, SS(7) recorded",
       [](SimCommon& s) {
         s.NumDD = 0;
         s.RecordedVars(3).VarIndex = 7;
       },
       std::nullopt},
  };
  return cases;
}

// The set-up of a first run: project defaults, run initialisation, the
// model's InitHook, the equations counted.
TEST(SetupCheck, NamesTheFieldAsTheModelWritesIt) {
  for (const Case& c : Cases()) {
    ResetCalendar();
    ResetSimCommon();
    SetProjectDefaults();
    INITRUN();
    BallSetUp();
    c.change(Sim);
    Sim.NumEquations = static_cast<std::int16_t>(Sim.NumDD + Sim.NumSS);
    EXPECT_EQ(CheckSetup(Sim), c.refused) << c.what;
  }
  // A damaged configuration file keeps the image check's own wording.
  Sim.StateEvents(1).Direction = 7;
  EXPECT_EQ(CheckImageRanges(Sim), "StateEvents(1).Direction is 7: 0 to 2");
  ResetCalendar();
  ResetSimCommon();
}

// What the case changes, and in which run.
std::function<void(SimCommon&)> gChange;
int gChangedRun = 1;

void TestInitHook() {
  Sim.NumberOfRuns = 2;
  BallSetUp();
  if (Sim.RunNumber == gChangedRun) gChange(Sim);
}

class SetupCheckProgram : public report_test::ReportFixture, public ::testing::WithParamInterface<Case> {
 protected:
  SetupCheckProgram() : ReportFixture({.dirStem = "velk_setup_check"}) {}
  void TearDown() override {
    gChange = nullptr;
    gChangedRun = 1;
    ReportFixture::TearDown();
  }
  // The model run with --batch; its standard error in err.
  int Run(std::string& err) {
    ModelDefinition m;
    m.programName = "ball";
    m.InitHook = TestInitHook;
    m.reportFileName = "BALL.RPT";
    m.dataFileName = "BALL.DAT";
    char prog[] = "ball", batch[] = "--batch", quiet[] = "--quiet";
    char* argv[] = {prog, batch, quiet, nullptr};
    ::testing::internal::CaptureStderr();
    const int status = RunProgram(3, argv, m);
    err = ::testing::internal::GetCapturedStderr();
    return status;
  }
};

// The first run's InitHook is checked before any file is made: one line on
// standard error, exit status 2.
TEST_P(SetupCheckProgram, AFirstRunRefusedByWhatItsInitHookWroteMakesNoFile) {
  gChange = GetParam().change;
  std::string err;
  EXPECT_EQ(Run(err), kExitUsage);
  EXPECT_EQ(err, "ball: " + *GetParam().refused + "\n");
  EXPECT_EQ(test_files::FileNames(dir_), std::set<std::string>{});
}

std::vector<Case> Refused() {
  std::vector<Case> refused;
  for (const Case& c : Cases())
    if (c.refused) refused.push_back(c);
  return refused;
}

INSTANTIATE_TEST_SUITE_P(Fields, SetupCheckProgram, ::testing::ValuesIn(Refused()),
                         test_names::ByWhat{});

// A later run's InitHook is checked before that run: the line goes to
// standard error and ends the report, after run 1 whole.
TEST_F(SetupCheckProgram, ALaterRunRefusedEndsTheReportWithTheSameLine) {
  gChange = [](SimCommon& s) { s.StateEvents(1).Direction = 7; };
  gChangedRun = 2;
  std::string err;
  EXPECT_EQ(Run(err), kExitUsage);
  const std::string line = "ball: run 2: StateEvents(1).Direction is 7: 0 (either), 1 (falling) or 2 (rising)";
  EXPECT_EQ(err, line + "\n");
  const std::string report = test_files::ReadFile(dir_ / "BALL.RPT");
  ASSERT_GE(report.size(), line.size() + 2);
  EXPECT_EQ(report.substr(report.size() - line.size() - 2), line + "\r\n");
  EXPECT_NE(report.find("S U M M A R Y"), std::string::npos);  // run 1's summary before it
}


// Save points by the billion: a warning, not a refusal, for a run with
// equations and an end; the set-up the check sees is the ball's with the
// case's changes.
TEST(SetupCheck, WarnsOfSavePointsByTheBillion) {
  struct SaveCase {
    const char* what;
    std::function<void(SimCommon&)> change;
    std::optional<std::string> warning;
  };
  const SaveCase cases[] = {
      {"RecordDelta 1e-12 to 2: 2e12 lines", [](SimCommon& s) { s.RecordDelta = 1.0E-12_r; s.EndTime = 2; },
       "RecordDelta 1e-12 from 0 to EndTime 2: 2e+12 data lines"},
      {"2e9 lines", [](SimCommon& s) { s.RecordDelta = 1.0E-9_r; s.EndTime = 2; },
       "RecordDelta 1e-09 from 0 to EndTime 2: 2e+09 data lines"},
      {"8e8 lines are not warned of", [](SimCommon& s) { s.RecordDelta = 2.5E-9_r; s.EndTime = 2; }, std::nullopt},
      {"counted from the clock", [](SimCommon& s) { s.RecordDelta = 1.0E-12_r; s.TNOW = 1; s.EndTime = 2; },
       "RecordDelta 1e-12 from 1 to EndTime 2: 1e+12 data lines"},
      {"no end", [](SimCommon& s) { s.RecordDelta = 1.0E-12_r; s.EndTime = 1.0E20_r; }, std::nullopt},
      {"no equations", [](SimCommon& s) { s.RecordDelta = 1.0E-12_r; s.EndTime = 2; s.NumDD = 0; }, std::nullopt},
      {"no simulation", [](SimCommon& s) { s.RecordDelta = 1.0E-12_r; s.EndTime = 2; s.RunSimulation = false; },
       std::nullopt},
      {"the ball as it is", [](SimCommon&) {}, std::nullopt},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetCalendar();
    ResetSimCommon();
    SetProjectDefaults();
    INITRUN();
    BallSetUp();
    c.change(Sim);
    Sim.NumEquations = static_cast<std::int16_t>(Sim.NumDD + Sim.NumSS);
    EXPECT_EQ(CheckSetup(Sim), std::nullopt);
    EXPECT_EQ(SaveWarning(Sim), c.warning);
  }
  // With the step warning, that one first.
  Sim.RecordDelta = 1.0E-12_r;
  Sim.MinStep = 1;
  EXPECT_EQ(SetupWarnings(Sim),
            (std::vector<std::string>{"MinStep 1 > MaxStep 0.05: no step is error-controlled",
                                      "RecordDelta 1e-12 from 0 to EndTime 1: 1e+12 data lines"}));
  ResetCalendar();
  ResetSimCommon();
}

// In batch mode the warning goes to standard error once, at the first run
// that has it, and the runs go as set (here each ends on the StopFlag of an
// event at its start, before any step).
void ManyLinesSetUp() {
  Sim.NumberOfRuns = 2;
  BallSetUp();
  Sim.RecordDelta = 1.0E-12_r;
  Sim.EndTime = 2;
  SCHEDUL(9, 0);
}

TEST_F(SetupCheckProgram, SavePointsByTheBillionAreWarnedOfOnceAndRun) {
  ModelDefinition m;
  m.programName = "ball";
  m.InitHook = ManyLinesSetUp;
  m.EventHook = [](std::int16_t) { Sim.StopFlag = true; };
  m.reportFileName = "BALL.RPT";
  m.dataFileName = "BALL.DAT";
  char prog[] = "ball", batch[] = "--batch", quiet[] = "--quiet";
  char* argv[] = {prog, batch, quiet, nullptr};
  ::testing::internal::CaptureStderr();
  const int status = RunProgram(3, argv, m);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, kExitOk) << err;
  EXPECT_EQ(err, "ball: run 1: warning: RecordDelta 1e-12 from 0 to EndTime 2: 2e+12 data lines\n");
  const std::string report = test_files::ReadFile(dir_ / "BALL.RPT");
  EXPECT_EQ(report.find("data lines"), std::string::npos);
  EXPECT_EQ(report.find("warning"), std::string::npos);
}

}  // namespace
}  // namespace velk
