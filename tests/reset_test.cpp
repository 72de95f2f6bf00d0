// The reset of the whole program state: every piece of global state, moved
// away from its start, is back as at program start afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/program_reset.hpp"
#include "base/interrupt.hpp"
#include "base/memory_budget.hpp"
#include "base/random.hpp"
#include "base/text_file.hpp"
#include "calendar/event_calendar.hpp"
#include "executive/control.hpp"
#include "executive/loop_lines.hpp"
#include "executive/run_driver.hpp"
#include "integration/integrator.hpp"
#include "program/reset.hpp"
#include "sim/block_layout.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"
#include "test_files.hpp"
#include "ui/screen.hpp"
#include "ui/window.hpp"

namespace velk {
namespace {

namespace fs = std::filesystem;

void NoEvent(std::int16_t) {}
void NoProc() {}
int gSunkWarnings = 0;
void CountWarning(const std::string&) { ++gSunkWarnings; }

// Pieces of state registered here, as a model's or a later folder's would
// be: each reset notes its turn.
std::vector<const char*> gTurns;
const ResetAtProgramStart kFirstPiece{ResetOrder::kScreen, [] { gTurns.push_back("screen"); }};
const ResetAtProgramStart kLastPiece{ResetOrder::kBudget, [] {
  // The budget goes last: the calendar has given its places back already.
  gTurns.push_back(Sim.CalendarPtr == nullptr ? "budget, no calendar" : "budget, calendar still there");
}};
const ResetAtProgramStart kMiddlePiece{ResetOrder::kProcess, [] { gTurns.push_back("process"); }};

// A console that has given up after a failing write (standard output, for a
// moment, a pipe whose reader has gone).
void LoseTheConsole() {
  std::fflush(stdout);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::close(pipeEnds[0]);
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  const int saved = ::dup(STDOUT_FILENO);
  ASSERT_GE(saved, 0);
  ::dup2(pipeEnds[1], STDOUT_FILENO);
  Console << "lost\r\n";
  Console.Flush();
  ::dup2(saved, STDOUT_FILENO);
  ::close(pipeEnds[1]);
  ::close(saved);
  ::sigaction(SIGPIPE, &before, nullptr);
  ASSERT_TRUE(Console.Lost());
}

TEST(ResetAll, PutsEveryPieceOfGlobalStateBackAsAtProgramStart) {
  ResetAll();
  const fs::path dir = test_files::MakeScratchDir("velk_reset");
  ASSERT_FALSE(dir.empty());
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);

  // Everything away from its start.
  ASSERT_NO_FATAL_FAILURE(LoseTheConsole());
  std::string captured;
  Console.CaptureInto(&captured);
  const FixedClock clock({1990, 6, 15}, {9, 30});
  SetClock(&clock);
  Heap.Reset(4096);
  SetProjectDefaults();
  INITRUN();
  ASSERT_NE(Sim.CalendarPtr, nullptr);
  SCHEDUL(1, 2.0);
  Sim.Attributes(3) = 1.5;
  Sim.EventsExecuted = 4;
  CfgFileName = "X.CFG";
  RprtFileName = (dir / "X.RPT").string();
  DataFileName = (dir / "X.DAT").string();
  ASSERT_TRUE(ReportFile.Create(RprtFileName.str()));
  ASSERT_TRUE(DataFile.Create(DataFileName.str()));
  Console.Silence(true);
  Hooks = ModelHooks{NoEvent, NoProc, NoProc, NoProc, NoProc, NoProc, NoProc};
  UseCalendarIndex(false);
  InstallSignalHandlers();
  gPendingSignal = SIGTERM;
  Screen& scr = Screen::Get();
  scr.Fill(1, 1, kScreenRows, kScreenCols, 'x', 0x1F);
  scr.textAttr = 0x4F;
  // The seed, the run the streams start from, and a stream drawn from.
  const std::uint64_t firstDraw = RandomStream(kDefaultSeed, 1, 1).Bits();
  SetRandomSeed(99);
  StartRunStreams(3);
  Stream(1).Bits();
  SetWarningSink(CountWarning);
  SetReleasesAtOneTime(7);
  captured.clear();
  gTurns.clear();

  ResetAll();

  // Every registered piece, from the top layer down.
  EXPECT_EQ(gTurns, (std::vector<const char*>{"screen", "process", "budget, no calendar"}));

  // SimCommon with its calendar, the budget, the file names and the files.
  EXPECT_EQ(Sim.CalendarPtr, nullptr);
  EXPECT_FALSE(CalendarMade);
  EXPECT_EQ(FullImage(Sim), FullImage(SimCommon{}));
  EXPECT_EQ(Sim.Attributes(3), 0.0);
  EXPECT_EQ(Sim.EventsExecuted, 0);
  EXPECT_EQ(Heap.Budget(), kMemoryBudget);
  EXPECT_EQ(FreeMemory(), kMemoryBudget);
  EXPECT_EQ(CfgFileName, "*.CFG");
  EXPECT_EQ(RprtFileName, "VELK.RPT");
  EXPECT_EQ(DataFileName, "VELK.DAT");
  EXPECT_FALSE(ReportFile.IsOpen());
  EXPECT_FALSE(DataFile.IsOpen());
  // The slots, the calendar's index, the signal note and the handlers.
  EXPECT_EQ(Hooks.EventHook, nullptr);
  for (Proc p : {Hooks.InitHook, Hooks.PreRunHook, Hooks.EchoHook, Hooks.SummaryHook, Hooks.DerivHook,
                 Hooks.MenuHook})
    EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(CalendarIndexInUse());
  EXPECT_EQ(gPendingSignal, 0);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  // The clock tells the system's time again.
  EXPECT_NE(&CurrentClock(), &clock);
  // The screen grid and its text attribute.
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) ASSERT_EQ(scr.At(r, c), Cell{}) << r << "," << c;
  EXPECT_EQ(scr.textAttr, 0x07);
  // The random streams: the default seed, run 1, each stream at its start.
  EXPECT_EQ(RandomSeed(), kDefaultSeed);
  EXPECT_EQ(StreamsRun(), 1);
  EXPECT_EQ(Stream(1).Bits(), firstDraw);
  // The console writes to standard output again, and takes output again.
  EXPECT_FALSE(Console.Lost());
  testing::internal::CaptureStdout();
  Console << "on standard output";
  Console.Flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "on standard output");
  EXPECT_EQ(captured, "");
  // The loop's bound of releases at one time, and its warnings' sink.
  EXPECT_EQ(ReleasesAtOneTime(), kDefaultReleasesAtOneTime);
  gSunkWarnings = 0;
  testing::internal::CaptureStderr();
  RunWarning("on standard error");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: on standard error\n");
  EXPECT_EQ(gSunkWarnings, 0);
  ResetAll();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velk
