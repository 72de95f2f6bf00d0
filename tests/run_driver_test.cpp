// The run driver: project defaults, run initialisation, the order of the
// hooks and trace lines, and how the runs are counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/memory_budget.hpp"
#include "base/runtime_error.hpp"
#include "base/text_file.hpp"
#include "block_offsets.hpp"
#include "calendar/calendar_list.hpp"
#include "executive/run_driver.hpp"
#include "program/program_entry.hpp"
#include "report_fixture.hpp"
#include "sim/block_layout.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"
#include "test_names.hpp"

namespace velk {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test_files::ReadFile;
using namespace block_offsets;


// The 6-byte reals as the stored image holds them. The INITRUN test compares images byte for byte,
// so a value that rounds differently in its last bit fails, where a compare within a tolerance
// would let it pass.
const Bytes kBig{0xC3, 0xAC, 0xC5, 0xEB, 0x78, 0x2D};         // 1.0E20
const Bytes kTenToThe18{0xBC, 0x76, 0x3A, 0x6B, 0x0B, 0x5E};  // 0.01 * 1.0E20
const Bytes kTwentieth{0x7C, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C};   // 0.05
const Bytes kTiny{0x70, 0x1B, 0x47, 0xAC, 0xC5, 0x27};        // 1.0E-5

// What the hooks saw, and what they are told to do.
std::vector<std::string> gCalls;
// The installed hooks are free functions and cannot capture a test's variables; these carry the
// test's lambda to them. An empty one is skipped, and the call is still recorded.
std::function<void()> gOnInit, gOnMenu, gOnPreRun;

void TestInitHook() {
  gCalls.push_back("init");
  if (gOnInit) gOnInit();
}
void TestMenuHook() {
  gCalls.push_back("menu");
  if (gOnMenu) gOnMenu();
}
// As in the other two hooks, the call is recorded before the test's lambda runs, so it stays in
// gCalls even when the lambda throws, as some pre-run lambdas here do to leave a run.
void TestPreRunHook() {
  gCalls.push_back("prerun");
  if (gOnPreRun) gOnPreRun();
}

class RunDriver : public report_test::ReportFixture {
 protected:
  // The date is fixed because PROJECTDEFAULTS puts it into the set-up: the defaults test expects
  // the day number of 15 June 1990 in the image.
  RunDriver() : ReportFixture({.dirStem = "velk_run", .today = {1990, 6, 15}, .now = {9, 30}}) {}
  void SetUp() override {
    // A fatal failure in the base's SetUp returns from that function only; the macro makes this
    // one return as well, so no hooks are installed on a half-made fixture.
    ASSERT_NO_FATAL_FAILURE(ReportFixture::SetUp());
    gCalls.clear();
    gOnInit = gOnMenu = gOnPreRun = nullptr;
    Hooks.InitHook = TestInitHook;
    Hooks.MenuHook = TestMenuHook;
    Hooks.PreRunHook = TestPreRunHook;
  }
  void TearDown() override {
    // The lambdas hold references to locals of the test body, which are gone by now; they are
    // dropped before the base takes the fixture down.
    gOnInit = gOnMenu = gOnPreRun = nullptr;
    ReportFixture::TearDown();
  }

  // The runs of these tests do not execute: the executive loop would release
  // the calendar entries some tests put there.
  static void NoExecution() { Sim.RunSimulation = false; }

  // Counts the console lines that begin with the mark; a mark inside a line is not counted. The
  // search finds marks after a line end, and the last step adds one for a mark at the very start,
  // which no line end precedes: in "A  9\r\nB  8\r\nB  7\r\n", "B  " gives 2 and "A  " gives 0 +
  // 1.
  int Count(const std::string& mark) const {
    int n = 0;
    for (std::size_t at = console_.find("\r\n" + mark); at != std::string::npos;
         at = console_.find("\r\n" + mark, at + 1))
      ++n;
    return n + (console_.rfind(mark, 0) == 0 ? 1 : 0);
  }
};

TEST_F(RunDriver, TraceLinesComeAtTheirPointsOfTheRun) {
  const std::uint32_t atStart = FreeMemory();
  std::string consoleAtMenu;
  std::uint32_t atMenu = 0, withEntries = 0;
  gOnMenu = [&] {
    // Copied inside the hook, so the text shows what was written before the menu: the "A  " and "B
    // " lines and nothing else.
    consoleAtMenu = console_;
    atMenu = FreeMemory();
    // PROJECTDEFAULTS turns RunSimulation on, so the tests turn it off from a hook, once the
    // defaults are in place and before the run would execute.
    NoExecution();
  };
  gOnPreRun = [&] {
    AddEntries(2);
    withEntries = FreeMemory();
  };
  RUNDRIVER();

  EXPECT_EQ(consoleAtMenu, "A  " + std::to_string(atStart) + "\r\nB  " + std::to_string(atMenu) + "\r\n");
  // The two entries must really take memory; otherwise a "D  " line equal to the memory at the
  // menu would not show that they were given back.
  ASSERT_LT(withEntries, atMenu);
  const std::string address = AddressText(Sim.CalendarPtr);
  EXPECT_TRUE(std::regex_match(address, std::regex("[0-9A-F]{4}:[0-9A-F]{4}"))) << address;
  EXPECT_NE(address, "0000:0000");
  // "C  " still sees the entries; "D  " comes after they are destroyed.
  EXPECT_EQ(console_, consoleAtMenu + "C  " + std::to_string(withEntries) + "\r\nCalendarPtr -> $" + address +
                          "\r\nD  " + std::to_string(atMenu) + "\r\nE  " + std::to_string(atMenu) + "\r\n");
  EXPECT_EQ(gCalls, (std::vector<std::string>{"init", "menu", "prerun"}));

  // The calendar object stays; the files are closed.
  ASSERT_NE(Sim.CalendarPtr, nullptr);
  EXPECT_TRUE(CalendarMade);
  EXPECT_EQ(Sim.CalendarPtr->Count(), 0u);
  EXPECT_FALSE(ReportFile.IsOpen());
  EXPECT_FALSE(DataFile.IsOpen());
  EXPECT_TRUE(fs::exists(dir_ / "ECO.RPT"));
  EXPECT_TRUE(fs::exists(dir_ / "ECO.DAT"));
}

TEST_F(RunDriver, EveryRunIsInitialisedBeforeItsHooksWhenReinitializeIsOn) {
  std::vector<std::string> seen;
  gOnInit = [&] {
    // INITRUN has run: its values are there for the model to overwrite.
    EXPECT_EQ(Sim.EndTime, 1.0E20_r);
    EXPECT_EQ(Sim.TNOW, 0.0);
    EXPECT_NE(Sim.CalendarPtr, nullptr);
    Sim.NumDD = 3;
    Sim.NumSS = 2;
    // A value that must not last: NumEquations is worked out after the init hook as NumDD + NumSS,
    // here 3 + 2 = 5, and the menu hook sees that 5 in both runs. StartTime, set in the same hook,
    // is left alone.
    Sim.NumEquations = 77;
    Sim.StartTime = 5.0;
  };
  gOnMenu = [&] {
    seen.push_back(std::to_string(Sim.RunNumber) + ": NumEquations " + std::to_string(Sim.NumEquations) +
                   ", TNOW " + std::to_string(double(Sim.TNOW)) + ", StartTime " +
                   std::to_string(double(Sim.StartTime)));
    EXPECT_TRUE(console_.ends_with("B  " + std::to_string(FreeMemory()) + "\r\n"));
    if (Sim.RunNumber == 1) Sim.NumberOfRuns = 2;
    // Left behind for the next run: the second menu must see 0 again, which shows that INITRUN ran
    // between the two.
    Sim.TNOW = 9.0;
    NoExecution();
  };
  RUNDRIVER();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"init", "menu", "prerun", "init", "menu", "prerun"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"1: NumEquations 5, TNOW 0.000000, StartTime 5.000000",
                                            "2: NumEquations 5, TNOW 0.000000, StartTime 5.000000"}));
  EXPECT_EQ(Count("B  "), 2);
  EXPECT_EQ(Count("C  "), 2);
  EXPECT_EQ(Sim.RunNumber, 3);
}

TEST_F(RunDriver, WithoutReinitializeLaterRunsCarryOn) {
  std::vector<double> tnow;
  std::vector<std::uint32_t> entries;
  gOnMenu = [&] {
    tnow.push_back(Sim.TNOW);
    entries.push_back(Sim.CalendarPtr->Count());
    if (Sim.RunNumber == 1) {
      Sim.Reinitialize = false;
      Sim.NumberOfRuns = 3;
      Sim.TNOW = 7.0;
      Sim.XX(1) = 4.0;
      // Too late for NumEquations, which run 1 worked out as 0 before its menu; as later runs do
      // not repeat the sum, it is still 0 at the end.
      Sim.NumDD = 9;
      AddEntries(1);
    }
    NoExecution();
  };
  RUNDRIVER();
  EXPECT_EQ(gCalls,
            (std::vector<std::string>{"init", "menu", "prerun", "menu", "prerun", "menu", "prerun"}));
  EXPECT_EQ(tnow, (std::vector<double>{0.0, 7.0, 7.0}));
  // Run 1 sees an empty calendar and then adds one entry, which runs 2 and 3 both find: entries
  // outlive a run and are destroyed only after the last one, which is why the count below is 0.
  EXPECT_EQ(entries, (std::vector<std::uint32_t>{0, 1, 1}));
  EXPECT_EQ(Sim.CalendarPtr->Count(), 0u);
  EXPECT_EQ(Sim.XX(1), 4.0);
  EXPECT_EQ(Sim.NumEquations, 0);  // never recomputed after run 1
  EXPECT_EQ(Count("B  "), 3);
}

// Run number 1 is initialised even when Reinitialize is off.
TEST_F(RunDriver, RunNumberOneIsAlwaysInitialised) {
  bool first = true;
  gOnMenu = [&] {
    if (first) {
      Sim.Reinitialize = false;
      // The driver adds 1 after the run, so the next run is number 1 again and is initialised
      // although Reinitialize is off. With one run asked for, 1 is still within the limit; the
      // flag "first" keeps this from repeating for ever.
      Sim.RunNumber = 0;
      first = false;
    }
    NoExecution();
  };
  RUNDRIVER();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"init", "menu", "prerun", "init", "menu", "prerun"}));
}

struct RunCount {
  const char* what;
  int runNumber;  // put in by the first run's set-up (0: left alone)
  int numberOfRuns;
  std::vector<int> runsMade;  // RunNumber of each run, as the pre-run hook sees it
  int finalRunNumber;
  // Makes GoogleTest print a case by its description in place of the raw bytes of the struct.
  friend void PrintTo(const RunCount& c, std::ostream* os) { *os << c.what; }
};

class RunCounting : public RunDriver, public ::testing::WithParamInterface<RunCount> {};

// The limit is tested after a run, not before it: run 5 of 1 is still made once, then the number
// becomes 6 and the loop ends. The "E  " line belongs to the whole sequence of runs and comes
// once, however many there are.
TEST_P(RunCounting, RunsWhileRunNumberIsAtMostNumberOfRuns) {
  const RunCount& c = GetParam();
  std::vector<int> made;
  bool first = true;
  gOnMenu = [&] {
    if (first) {
      if (c.runNumber != 0) Sim.RunNumber = static_cast<std::int16_t>(c.runNumber);
      // The limit is unsigned and the run number signed. 65535 must stay a large limit: taken as
      // -1 it would end the last case after run 32766, without run 32767.
      Sim.NumberOfRuns = static_cast<std::uint16_t>(c.numberOfRuns);
      first = false;
    }
    NoExecution();
  };
  gOnPreRun = [&] {
    made.push_back(Sim.RunNumber);
    // A counting error could make the runs endless; after more than ten the exception leaves
    // RUNDRIVER and the test fails instead of hanging.
    if (made.size() > 10) throw ProgramEnd{99};
  };
  try {
    RUNDRIVER();
  } catch (const ProgramEnd&) {
    FAIL() << c.what << ": the runs do not end";
  }
  EXPECT_EQ(made, c.runsMade) << c.what;
  EXPECT_EQ(Sim.RunNumber, c.finalRunNumber) << c.what;
  EXPECT_EQ(Count("B  "), static_cast<int>(c.runsMade.size()));
  EXPECT_EQ(Count("C  "), static_cast<int>(c.runsMade.size()));
  EXPECT_EQ(Count("E  "), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunCounting,
    ::testing::Values(RunCount{"three runs", 0, 3, {1, 2, 3}, 4},
                      RunCount{"no further run", 0, 0, {1}, 2},
                      RunCount{"run 5 of 1", 5, 1, {5}, 6},
                      // Compared as signed numbers: -1 and 0 are both at most 0.
                      RunCount{"negative run number", -2, 0, {-2, -1, 0}, 1},
                      // The run number does not wrap round to -32768.
                      RunCount{"largest run number", 32766, 65535, {32766, 32767}, 32767}),
    test_names::ByWhat{});

TEST_F(RunDriver, ProjectDefaultsClearEveryBlockAndSetTheirValues) {
  { std::ofstream(dir_ / "ECO.RPT") << "an earlier report"; }
  // Fields in several blocks are made non-zero first, so that a block left uncleared shows up in
  // the image.
  Sim.TNOW = 5.0;
  Sim.SS(3) = 2.0;
  Sim.StateEvents(4).EventCode = 9;
  Sim.RecordedVars(2).Title = "X";
  Sim.NumAttributes = 7;
  Sim.DumpEntryCount = 3;
  Sim.StopFlag = true;
  // Longer than the default name on purpose: 13 characters against 10. The image expects zeros
  // behind the new text, so the last three characters of the old one must be cleared too.
  Sim.UserName = "a longer name";
  Sim.Attributes(5) = 3.0;
  Sim.EventsScheduled = 8;
  Sim.EventsExecuted = 2;
  Sim.nsim = 1;
  PROJECTDEFAULTS();

  // Starts as all zeros, and only the fields with another default are put in; comparing the whole
  // image then catches a stray value in any stored field, not just in those named here.
  Bytes want(kImageBytes, 0);
  auto put = [&](Place p, const Bytes& b) { std::copy(b.begin(), b.end(), want.begin() + ImageAt(p)); };
  put(kRunNumber, {1, 0});
  put(kNumberOfRuns, {1, 0});
  put(kUserName, {10, '-', '-', '-', 'N', 'A', 'M', 'E', '-', '-', '-'});
  put(kProjectTitle, {10, 'P', 'R', 'O', 'J', 'E', 'C', 'T', '/', 'N', 'O'});
  put(kEchoInput, {1, 1, 1, 1});  // and RunSimulation, PrintSummary, Reinitialize
  // Low byte first: 0x00022D12 is 142610.
  put(kProjectDate, {0x12, 0x2D, 0x02, 0x00});  // 15 June 1990 is day 142610
  put(kPrintDiscreteRelease, {1});
  put(kPrintStateRelease, {1});
  put(kRecordAtEvents, {1});
  EXPECT_EQ(FullImage(Sim), want);

  EXPECT_EQ(Sim.Attributes(5), 0.0);
  EXPECT_EQ(Sim.EventsScheduled, 0);
  EXPECT_EQ(Sim.EventsExecuted, 0);
  EXPECT_EQ(Sim.nsim, 0);
  EXPECT_EQ(Sim.CalendarPtr, nullptr);

  // Both files are opened, a missing one created empty; an existing one
  // keeps its bytes until the first byte is written to it, which replaces
  // them.
  EXPECT_TRUE(ReportFile.IsOpen());
  EXPECT_TRUE(DataFile.IsOpen());
  ReportFile.Close();
  DataFile.Close();
  EXPECT_EQ(ReadFile(dir_ / "ECO.RPT"), "an earlier report");
  EXPECT_TRUE(fs::exists(dir_ / "ECO.DAT"));
  EXPECT_EQ(ReadFile(dir_ / "ECO.DAT"), "");
  EXPECT_EQ(console_, "");
  PROJECTDEFAULTS();
  ReportFile << "new";
  ReportFile.Close();
  EXPECT_EQ(ReadFile(dir_ / "ECO.RPT"), "new");
}

// The file names are held in code page 437, as every text; the files on
// disk are named by their UTF-8.
TEST_F(RunDriver, TheFilesAreNamedInUtf8) {
  // A hexadecimal escape takes in as many hex digits as follow it; the full stop ends it here. A
  // name going on with a letter from A to F would need the literal split.
  RprtFileName = "t\x82.RPT";        // té.RPT
  DataFileName = "\xE0\xE1\xE2.DAT";  // αßΓ.DAT
  PROJECTDEFAULTS();
  ReportFile.Close();
  DataFile.Close();
  EXPECT_EQ(test_files::FileNames(dir_), (std::set<std::string>{"t\u00e9.RPT", "\u03b1\u00df\u0393.DAT"}));
}

TEST_F(RunDriver, InitRunSetsTheRunFieldsAndKeepsTheSetUp) {
  PROJECTDEFAULTS();
  SimCommon& s = Sim;
  // Set-up fields, which must survive.
  s.UserName = "kept";
  s.Reinitialize = false;
  s.SecondaryPriority = 2;
  s.RunNumber = 4;
  s.NumberOfRuns = 6;
  s.DumpEntryCount = 3;
  s.NumAttributes = 5;
  s.NumDD = 4;
  s.NumSS = 1;
  // Deliberately not NumDD + NumSS, which is 5: INITRUN has to keep the 9, since working out the
  // sum is not its task.
  s.NumEquations = 9;
  s.PrintDiscreteRelease = false;
  s.StateEvents(1).EventCode = 12;
  s.StateEvents(1).Tolerance = 0.5;
  s.NumStateEvents = 1;
  s.PrintStateRelease = false;
  s.NumRecorded = 2;
  s.RecordAtEvents = false;
  s.RecordedVars(2).Title = "kept too";
  // Run fields, which must be reset.
  s.StopFlag = true;
  for (Real* r : {&s.StartTime, &s.EndTime, &s.NextStep, &s.LastTime, &s.TNOW, &s.NextEventTime,
                  &s.NextSaveTime, &s.StepTaken, &s.RecordDelta, &s.MaxStep, &s.MinStep, &s.StepSize,
                  &s.AbsError, &s.RelError})
    *r = 3.0;
  for (auto* a : {&s.DD, &s.PrevDD, &s.SS, &s.PrevSS, &s.XX, &s.PrevXX}) a->Fill(Real(2.0));
  s.StateEventsExecuted = 4;
  s.Attributes(100) = 1.0;
  s.EventsExecuted = 3;
  s.nsim = 2;
  s.EventsScheduled = 11;
  CalendarEntry released;
  // The entry lives on the test's stack, so INITRUN may only forget the pointer; freeing the entry
  // would release memory that was never allocated.
  s.SimultaneousEvents(1) = &released;

  // Unlike in the defaults test, the expected image starts from the state just before the call, so
  // whatever is not changed below is expected to survive.
  Bytes want = FullImage(s);
  auto put = [&](Place p, const Bytes& b) { std::copy(b.begin(), b.end(), want.begin() + ImageAt(p)); };
  auto zero = [&](int block) { std::fill_n(want.begin() + ImageAt({block, 0}), kBlockImageBytes[block], 0); };
  put(kStopFlag, {0});
  zero(3);  // block 3, then the values that are not 0
  // These come after zero(3), which would wipe them.
  put(kEndTime, kBig);
  put(kNextStep, kTwentieth);
  put(kNextEventTime, kBig);
  put(kRecordDelta, kBig);
  put(kMaxStep, kBig);
  put(kMinStep, kTenToThe18);
  put(kStepSize, kBig);
  put(kAbsError, kTiny);
  put(kRelError, kTiny);
  zero(6);
  // Cleared by itself, as its block also holds set-up fields that must be kept.
  put(kStateEventsExecuted, {0, 0});

  INITRUN();
  EXPECT_EQ(FullImage(s), want);
  EXPECT_EQ(s.Attributes(100), 0.0);
  EXPECT_EQ(s.EventsExecuted, 0);
  EXPECT_EQ(s.nsim, 0);
  EXPECT_EQ(s.EventsScheduled, 0);
  EXPECT_EQ(s.SimultaneousEvents(1), nullptr);
  ASSERT_NE(s.CalendarPtr, nullptr);
  EXPECT_TRUE(CalendarMade);

  // A later initialisation empties the same calendar in place.
  EventCalendar* const calendar = s.CalendarPtr;
  // Taken while the calendar is empty. The same figure after INITRUN shows that the three entries
  // were given back and that no second calendar was made.
  const std::uint32_t freeBefore = FreeMemory();
  AddEntries(3);
  s.StartTime = 5.0;
  s.TNOW = 2.0;
  INITRUN();
  EXPECT_EQ(s.CalendarPtr, calendar);
  EXPECT_EQ(calendar->Count(), 0u);
  EXPECT_EQ(FreeMemory(), freeBefore);
  EXPECT_EQ(s.StartTime, 0.0);
  EXPECT_EQ(s.TNOW, 0.0);
}

// The program entry around the run driver: the free-memory lines at both
// ends, the model's file names, and the ways out of a run.
class ProgramEntry : public RunDriver {
 protected:
  static ModelDefinition Model() {
    ModelDefinition m;
    m.programName = "test";
    m.InitHook = TestInitHook;
    m.PreRunHook = TestPreRunHook;
    m.reportFileName = "T.RPT";
    m.dataFileName = "T.DAT";
    return m;
  }
  // The arguments are writable arrays, as main's are, and "file" is taken by value so that its
  // characters can be changed and last through the call. The closing null pointer is not part of
  // the count.
  int Run(std::string file = "") {
    char prog[] = "test", batch[] = "--batch";
    std::vector<char*> argv{prog, batch};
    if (!file.empty()) argv.push_back(file.data());
    argv.push_back(nullptr);
    return RunProgram(static_cast<int>(argv.size()) - 1, argv.data(), Model());
  }
};

TEST_F(ProgramEntry, WritesFreeMemoryBeforeAndAfterTheRunDriver) {
  const std::string atStart = std::to_string(FreeMemory());
  gOnInit = [] { NoExecution(); };
  EXPECT_EQ(Run(), kExitOk);
  // The last group and \1 require the line after "E  " to repeat its number: memory is the same
  // once the run driver has returned. The first two lines are likewise both the memory at the
  // start.
  EXPECT_TRUE(std::regex_match(console_, std::regex(atStart + "\r\nA  " + atStart +
                                                    "\r\nB  [0-9]+\r\nC  [0-9]+\r\n"
                                                    "CalendarPtr -> \\$[0-9A-F]{4}:[0-9A-F]{4}\r\n"
                                                    "D  [0-9]+\r\nE  ([0-9]+)\r\n\\1\r\n")))
      << console_;
  EXPECT_TRUE(fs::exists(dir_ / "T.RPT"));
  EXPECT_TRUE(fs::exists(dir_ / "T.DAT"));
  EXPECT_FALSE(fs::exists(dir_ / "VELK.RPT"));
  EXPECT_FALSE(fs::exists(dir_ / "VELK.DAT"));
}

// The batch file's image replaces every stored byte of the first run's
// set-up, the last block included.
TEST_F(ProgramEntry, TheBatchFileReachesEveryBlock) {
  std::string file(kSignature);
  // The zeros also leave RunSimulation off, so this run does not execute though no hook calls
  // NoExecution.
  file.resize(kFileBytes, '\0');
  auto put = [&](Place p, const std::string& b) { file.replace(FileAt(p), b.size(), b); };
  put(kRunNumber, std::string("\x01\x00\x01\x00", 4));  // run 1 of 1
  // The literal is split because F is a hex digit and would otherwise be read as part of the
  // escape. The first byte is the length of the text.
  put(kUserName, "\x05" "FIRST");
  // The length is given because the string holds zero bytes, at which a plain literal would end.
  put(Element(kPrevXX, 100), std::string("\x80\0\0\0\0\0", 6));  // 0.5
  put(RecordedVar(50) + recorded_var::kTitle, "\x0F" "the last title.");
  { std::ofstream(dir_ / "IN.CFG", std::ios::binary) << file; }
  // Both values differ from the file's, so the image seen by the pre-run hook shows that the file
  // is read after the init hook and overrides it.
  gOnInit = [] {
    Sim.NumDD = 3;
    Sim.UserName = "model";
  };
  Bytes seen;
  gOnPreRun = [&] { seen = FullImage(Sim); };
  EXPECT_EQ(Run("IN.CFG"), kExitOk);
  EXPECT_EQ(seen, Bytes(file.begin() + 17, file.end()));
  EXPECT_EQ(Sim.RecordedVars(50).Title, "the last title.");
}

TEST_F(ProgramEntry, AnIndexOutOfBoundsEndsWithARunTimeError) {
  gOnPreRun = [] {
    ReportFile << "written before the error";
    // One past the last element. The error ends the run inside the hook, so no "C  " line follows,
    // yet the files must be closed with the text above on disk.
    SS(101) = 1.0;
  };
  gOnInit = [] { NoExecution(); };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), kExitFailure);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("run-time error"), std::string::npos) << err;
  EXPECT_EQ(console_.find("C  "), std::string::npos);
  EXPECT_FALSE(ReportFile.IsOpen());
  EXPECT_FALSE(DataFile.IsOpen());
  EXPECT_EQ(ReadFile(dir_ / "T.RPT"), "written before the error");
}

TEST_F(ProgramEntry, EndingTheProgramFromARunKeepsWhatWasWritten) {
  gOnInit = [] { NoExecution(); };
  gOnPreRun = [] {
    ReportFile << "report line\r\n";
    DataFile << "data line\r\n";
    // Leaves from inside the run, past the driver's own closing lines; the text must reach both
    // files all the same, and code 0 counts as success.
    throw ProgramEnd{0};
  };
  EXPECT_EQ(Run(), kExitOk);
  EXPECT_EQ(console_.find("C  "), std::string::npos);
  EXPECT_EQ(ReadFile(dir_ / "T.RPT"), "report line\r\n");
  EXPECT_EQ(ReadFile(dir_ / "T.DAT"), "data line\r\n");
}

}  // namespace
}  // namespace velk
