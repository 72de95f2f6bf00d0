// A step that ends on a save point writes its line once: the commit after it
// writes no second line and does not move the next save point on again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executive/control.hpp"
#include "report_fixture.hpp"

namespace velk {
namespace {

void Clock() { Sim.SS(1) = Sim.TNOW; }

class SavePoints : public report_test::ReportFixture {};

TEST_F(SavePoints, AStepEndingOnASavePointWritesOneLine) {
  StartRun();
  SimCommon& s = Sim;
  // One state equation and no integration: every step is exactly MaxStep.
  s.NumSS = 1;
  s.NumEquations = 1;
  s.RecordDelta = 0.5;
  s.MaxStep = 0.5;
  s.MinStep = 0.005;
  s.EndTime = 2;
  s.NumRecorded = 2;
  s.RecordedVars(2).VarKind = 1;
  s.RecordedVars(2).VarIndex = 1;
  s.RecordedVars(2).Title = "clock";
  Hooks.DerivHook = Clock;
  CONTROL();
  DataFile.Close();
  const std::string data = report_test::ReadFile(dir_ / "ECO.DAT");
  const std::string lines = data.substr(data.find(";$DATA\r\n") + 8);
  std::string expected;
  for (const char* t : {"0.000000", "0.500000", "1.000000", "1.500000", "2.000000", "2.500000"})
    expected += "  " + report_test::B(13 - 8) + t + "  " + report_test::B(13 - 8) + t + "\r\n";
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace velk
