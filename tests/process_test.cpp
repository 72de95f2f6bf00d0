// Processes and resources as a model relies on them, each test a small model
// run as a user runs it (process_model.hpp): the order in which units are
// granted, preemptive resume, Start, Hold and WaitFor against the calendar
// and against state events, what a run's end and the next run's start do to
// processes and resources, errors raised inside processes, the release lines
// and the calendar, and the resource's own statistics. Times are small and
// deterministic, so that every time and figure is checked exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "process_model.hpp"

namespace velk::process_test {
namespace {

constexpr std::int16_t kGo = 5;       // releases the jobs that wait for it
constexpr std::int16_t kNever = 6;    // never released
constexpr std::int16_t kCross = 9;    // the state event of the continuous model
const std::string kRunTimeError = "proc: run-time error: ";

// A job: arrives after `arrive`, asks for units with a priority, keeps them
// for `hold` (below 0: until kGo is released), gives them back.
struct Job {
  const char* name;
  double arrive;
  double priority;
  int units;
  double hold;
};

Process RunJob(Resource* r, Log* log, Job j) {
  co_await Hold(j.arrive);
  co_await r->Seize(j.priority, j.units);
  log->Note(std::string(j.name) + " got");
  if (j.hold >= 0)
    co_await Hold(j.hold);
  else
    co_await WaitFor(kGo);
  r->Release(j.units);
  log->Note(std::string(j.name) + " done");
}

// ---------------------------------------------------------------------------
// Grants and preemption.

struct OrderCase {
  const char* what;
  int capacity;
  Preemption preemption;
  std::vector<Job> jobs;
  std::vector<std::string> log;
  double goAt = -1;  // when kGo is released (below 0: never)
};

TEST_F(ProcessRun, UnitsAreGrantedByPriorityThenFirstComeFirstServedAndPreemptedOnlyFromAHold) {
  const auto N = Preemption::None;
  const auto R = Preemption::Resume;
  const std::vector<OrderCase> cases{
      {"first come, first served among equal priorities", 1, N,
       {{"A", 0, 0, 1, 10}, {"B", 1, 0, 1, 1}, {"C", 2, 0, 1, 1}, {"D", 3, 0, 1, 1}},
       {"A got@0", "A done@10", "B got@10", "B done@11", "C got@11", "C done@12", "D got@12", "D done@13"}},
      {"a larger priority first, first come first served among equals", 1, N,
       {{"A", 0, 0, 1, 10}, {"B", 1, 1, 1, 1}, {"C", 2, 5, 1, 1}, {"D", 3, 5, 1, 1}, {"E", 4, 1, 1, 1},
        {"F", 5, -1, 1, 1}},
       {"A got@0", "A done@10", "C got@10", "C done@11", "D got@11", "D done@12", "B got@12", "B done@13",
        "E got@13", "E done@14", "F got@14", "F done@15"}},
      {"a request for two units waits for both, and an equal one behind it waits too", 3, N,
       {{"A", 0, 0, 2, 5}, {"B", 1, 0, 2, 5}, {"C", 2, 0, 1, 1}},
       {"A got@0", "A done@5", "B got@5", "C got@5", "C done@6", "B done@10"}},
      {"a larger priority passes a request waiting for more units than are free", 3, N,
       {{"A", 0, 0, 2, 5}, {"B", 1, 0, 2, 5}, {"C", 2, 1, 1, 1}},
       {"A got@0", "C got@2", "C done@3", "A done@5", "B got@5", "B done@10"}},
      {"a larger priority takes the unit from a holder in a Hold, which then resumes its rest", 1, R,
       {{"L", 0, 0, 1, 10}, {"H", 3, 1, 1, 4}},
       {"L got@0", "H got@3", "H done@7", "L done@14"}},
      {"the holder of the lowest priority is preempted", 2, R,
       {{"A", 0, 0, 1, 10}, {"B", 0, 1, 1, 10}, {"C", 3, 2, 1, 4}},
       {"A got@0", "B got@0", "C got@3", "C done@7", "B done@10", "A done@14"}},
      {"among equal priorities the latest granted is preempted", 2, R,
       {{"A", 0, 0, 1, 10}, {"B", 1, 0, 1, 10}, {"C", 3, 2, 1, 4}},
       {"A got@0", "B got@1", "C got@3", "C done@7", "A done@10", "B done@15"}},
      {"a request for two units preempts two holders, each resuming its own rest", 2, R,
       {{"A", 0, 0, 1, 10}, {"B", 1, 0, 1, 10}, {"C", 3, 2, 2, 4}},
       {"A got@0", "B got@1", "C got@3", "C done@7", "A done@14", "B done@15"}},
      {"no holder is preempted when the lower ones cannot free enough units", 2, R,
       {{"A", 0, 0, 1, 10}, {"B", 0, 5, 1, 10}, {"C", 3, 2, 2, 4}},
       {"A got@0", "B got@0", "A done@10", "B done@10", "C got@10", "C done@14"}},
      {"a preempted holder waits at the head of its priority", 1, R,
       {{"L", 0, 0, 1, 10}, {"O", 1, 0, 1, 1}, {"H", 3, 1, 1, 4}},
       {"L got@0", "H got@3", "H done@7", "L done@14", "O got@14", "O done@15"}},
      {"a holder waiting for an event code is not preempted", 1, R,
       {{"L", 0, 0, 1, -1}, {"H", 3, 1, 1, 4}},
       {"L got@0", "L done@10", "H got@10", "H done@14"}, 10},
      {"an equal priority never preempts", 1, R,
       {{"L", 0, 1, 1, 10}, {"H", 3, 1, 1, 4}},
       {"L got@0", "L done@10", "H got@10", "H done@14"}},
      {"a lower priority never preempts", 1, R,
       {{"L", 0, 1, 1, 10}, {"H", 3, 0, 1, 4}},
       {"L got@0", "L done@10", "H got@10", "H done@14"}},
      {"without preemption a larger priority waits for the holder", 1, N,
       {{"L", 0, 0, 1, 10}, {"H", 3, 1, 1, 4}},
       {"L got@0", "L done@10", "H got@10", "H done@14"}},
  };
  for (const OrderCase& c : cases) {
    Resource desk("Desk", c.capacity, c.preemption);
    Log log;
    gSlots.init = [] { Sim.EndTime = 100; };
    gSlots.preRun = [&] {
      for (const Job& j : c.jobs) Start(RunJob(&desk, &log, j));
      if (c.goAt >= 0) SCHEDUL(kGo, c.goAt);
    };
    const Outcome o = Run();
    EXPECT_EQ(o.status, kExitOk) << c.what << ": " << o.err;
    EXPECT_EQ(log.lines, c.log) << c.what;
    EXPECT_EQ(desk.InUse(), 0) << c.what;
    EXPECT_EQ(desk.QueueLength(), 0) << c.what;
  }
}

// An event routine's request waits in the same queue as the processes'; its
// grant releases its code, with its attributes, at the time of the grant (at
// once for a free unit, at 20).
TEST_F(ProcessRun, AnEventRoutinesRequestWaitsInTheSameQueueAndGetsItsCodeAtTheGrant) {
  Resource desk("Desk", 1);
  Log log;
  gSlots.init = [] {
    Sim.EndTime = 100;
    Sim.NumAttributes = 1;
  };
  gSlots.preRun = [&] {
    Start(RunJob(&desk, &log, {"A", 0, 0, 1, 10}));
    Start(RunJob(&desk, &log, {"B", 2, 0, 1, 1}));
    SCHEDUL(1, 1, {0});
    SCHEDUL(4, 20, {0});
  };
  gSlots.event = [&](std::int16_t code) {
    log.Note("E" + std::to_string(code) + " " + TimeText(Attributes(1)));
    if (code == 1) desk.Request(2, {42});
    if (code == 4) desk.Request(2, {7});
    if (code == 2) SCHEDUL(3, 2, {0});
    if (code == 3) desk.Release();
  };
  const Outcome o = Run();
  ASSERT_EQ(o.status, kExitOk) << o.err;
  EXPECT_EQ(log.lines, (std::vector<std::string>{"A got@0", "E1 0@1", "A done@10", "E2 42@10", "E3 0@12", "B got@12",
                                                 "B done@13", "E4 0@20", "E2 7@20", "E3 0@22"}));
  EXPECT_EQ(desk.Wait().Count(), 4);
  EXPECT_DOUBLE_EQ(desk.Wait().Mean(), (0 + 9 + 10 + 0) / 4.0);
}

// The preemption of the table above, seen in the release lines, the calendar
// and the statistics: the preempted Hold's resume stays on the calendar and
// is released at its time without resuming anything, and the holder's second
// grant is a wait of its own.
TEST_F(ProcessRun, APreemptedHoldsOldResumeIsReleasedWithoutResumingAnything) {
  Resource desk("Desk", 1, Preemption::Resume);
  Log log;
  gSlots.init = [] {
    Sim.EndTime = 20;
    Sim.PrintDiscreteRelease = true;
  };
  gSlots.preRun = [&] {
    Start(RunJob(&desk, &log, {"L", 0, 0, 1, 10}));
    Start(RunJob(&desk, &log, {"H", 3, 1, 1, 4}));
    SCHEDUL(1, 5);
  };
  gSlots.event = [&](std::int16_t code) {
    if (code == 1) DUMPCALENDAR();
    if (code == kProcessEventCode) log.Note("routine 32767");  // a resume, stale or not, is not the model's
  };
  long waits = 0;
  double waitMean = 0, queueMean = 0, useMean = 0;
  gSlots.summary = [&] {
    waits = desk.Wait().Count();
    waitMean = desk.Wait().Mean();
    queueMean = desk.Queue().Mean();
    useMean = desk.Utilisation().Mean();
  };
  const Outcome o = Run();
  ASSERT_EQ(o.status, kExitOk) << o.err;
  EXPECT_EQ(log.lines, (std::vector<std::string>{"L got@0", "H got@3", "H done@7", "L done@14"}));
  // Resumes at 0 (the first steps and L's Hold(0); resumes due at one time
  // may share an entry), H's arrival at 3, H's end at 7, L's old resume at
  // 10, L's end at 14.
  const std::vector<double> times = ReleaseTimes(o.report, kProcessEventCode);
  EXPECT_EQ(std::set<double>(times.begin(), times.end()), (std::set<double>{0, 3, 7, 10, 14}));
  EXPECT_EQ(std::count_if(times.begin(), times.end(), [](double t) { return t > 0; }), 4);
  EXPECT_EQ(ReleaseTimes(o.report, 1), (std::vector<double>{5}));
  // At 5 the calendar holds L's old resume (scheduled at 0 for 10) and H's
  // (scheduled at 3 for 7), in the order they were scheduled.
  const std::regex entry(R"( {10}\$[0-9A-F]{4}:[0-9A-F]{4} +\d+ +([0-9.]+) +([0-9.]+) +(\d+) \$.*)");
  std::vector<std::string> entries;
  for (const std::string& line : ReportLines(o.report, "          $")) {
    std::smatch m;
    if (std::regex_match(line, m, entry)) entries.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str());
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"10.00 0.00 32767", "7.00 3.00 32767"}));
  // Waits: L 0, H 0, L's second grant 4 (from 3 to 7); the queue held L from
  // 3 to 7 and the unit was busy from 0 to 14, of 20.
  EXPECT_EQ(waits, 3);
  EXPECT_DOUBLE_EQ(waitMean, 4.0 / 3);
  EXPECT_DOUBLE_EQ(queueMean, 4.0 / 20);
  EXPECT_DOUBLE_EQ(useMean, 14.0 / 20);
}

// ---------------------------------------------------------------------------
// Run-time errors: the line on standard error names the resource; the exit
// status is 1; the report holds what the run wrote before the error, whole
// lines, and no summary.

Process SeizeUnits(Resource* r, double priority, int units) {
  co_await r->Seize(priority, units);
  co_await Hold(1);
  r->Release(units);
}

Process SeizeThenRelease(Resource* r, int seized, int released) {
  co_await r->Seize(0, seized);
  co_await Hold(1);
  r->Release(released);
}

Process ReleaseUnheld(Resource* r) {
  co_await Hold(1);
  r->Release();
}

Process WaitForCode(std::int16_t code) { co_await WaitFor(code); }

struct ErrorCase {
  const char* what;
  std::function<void(Resource&)> preRun;
  std::function<void(Resource&, std::int16_t)> event;
  std::string error;
};

TEST_F(ProcessRun, MisuseOfAResourceOrOfWaitForIsARunTimeErrorThatNamesIt) {
  const std::vector<ErrorCase> cases{
      {"a process asks for more units than the capacity", [](Resource& r) { Start(SeizeUnits(&r, 0, 3)); }, nullptr,
       "resource \"Desk\": a request for 3 units, more than its capacity of 2"},
      {"an event routine asks for more units than the capacity", [](Resource&) { SCHEDUL(1, 0); },
       [](Resource& r, std::int16_t code) {
         if (code == 1) r.Request(2, {}, 0, 3);
       },
       "resource \"Desk\": a request for 3 units, more than its capacity of 2"},
      {"a process asks for no unit", [](Resource& r) { Start(SeizeUnits(&r, 0, 0)); }, nullptr,
       "resource \"Desk\": a request for 0 units"},
      {"a process gives back a unit that only an event routine holds",
       [](Resource& r) {
         SCHEDUL(1, 0);
         Start(ReleaseUnheld(&r));
       },
       [](Resource& r, std::int16_t code) {
         if (code == 1) r.Request(2);
       },
       "resource \"Desk\": Release of 1 unit by a process that holds 0"},
      {"a process gives back more units than it holds", [](Resource& r) { Start(SeizeThenRelease(&r, 1, 2)); },
       nullptr, "resource \"Desk\": Release of 2 units by a process that holds 1"},
      {"an event routine gives back a unit that only a process holds",
       [](Resource& r) {
         Start(SeizeUnits(&r, 0, 1));
         SCHEDUL(1, 0.5);
       },
       [](Resource& r, std::int16_t code) {
         if (code == 1) r.Release();
       },
       "resource \"Desk\": Release of 1 unit by an event routine that holds 0"},
      {"a negative capacity", [](Resource& r) { r.SetCapacity(-1); }, nullptr, "resource \"Desk\": a capacity of -1"},
      {"a capacity below the units in use",
       [](Resource& r) {
         Start(SeizeUnits(&r, 0, 2));
         SCHEDUL(1, 0.5);
       },
       [](Resource& r, std::int16_t code) {
         if (code == 1) r.SetCapacity(1);
       },
       "resource \"Desk\": a capacity of 1 below the 2 units in use"},
      {"a capacity below what a waiting request asks for",
       [](Resource& r) {
         Start(SeizeUnits(&r, 0, 1));
         Start(SeizeUnits(&r, 0, 2));
         SCHEDUL(1, 0.5);
       },
       [](Resource& r, std::int16_t code) {
         if (code == 1) r.SetCapacity(1);
       },
       "resource \"Desk\": a capacity of 1 below the 2 units a waiting request asks for"},
      {"WaitFor the code of the process resumes", [](Resource&) { Start(WaitForCode(kProcessEventCode)); }, nullptr,
       "process: WaitFor the framework's own event code 32767"},
  };
  for (const ErrorCase& c : cases) {
    Resource desk("Desk", 2);
    gSlots.init = [] {
      Sim.EndTime = 100;
      Sim.PrintDiscreteRelease = true;
    };
    gSlots.preRun = [&] { c.preRun(desk); };
    gSlots.event = [&](std::int16_t code) {
      if (c.event) c.event(desk, code);
    };
    const Outcome o = Run();
    EXPECT_EQ(o.status, kExitFailure) << c.what;
    EXPECT_EQ(o.err, kRunTimeError + c.error + "\n") << c.what;
    EXPECT_TRUE(o.report.ends_with("\r\n")) << c.what;
    EXPECT_EQ(o.report.find("S U M M A R Y"), std::string::npos) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Start, Hold and WaitFor against the calendar.

Process Steps(Log* log, std::string name) {
  log->Note(name + " begins");
  co_await Hold(0);
  log->Note(name + " after Hold(0)");
}

// A process started by InitHook runs once (the batch set-up's check calls
// InitHook too); one started at 5 by the first of three events due at 5 goes
// after all three; its Hold(0) lets an event scheduled meanwhile for 5 go
// first.
TEST_F(ProcessRun, AStartedProcessAndAHoldOfZeroGoAfterTheEventsAlreadyDue) {
  Log log;
  gSlots.init = [&] {
    Sim.EndTime = 10;
    Start(Steps(&log, "I"));
  };
  gSlots.preRun = [] {
    SCHEDUL(1, 5);
    SCHEDUL(2, 5);
    SCHEDUL(3, 5);
  };
  gSlots.event = [&](std::int16_t code) {
    log.Note("E" + std::to_string(code));
    if (code == 1) Start(Steps(&log, "P"));
    if (code == 2) SCHEDUL(4, 0);
  };
  const Outcome o = Run();
  ASSERT_EQ(o.status, kExitOk) << o.err;
  EXPECT_EQ(log.lines, (std::vector<std::string>{"I begins@0", "I after Hold(0)@0", "E1@5", "E2@5", "E3@5",
                                                 "P begins@5", "E4@5", "P after Hold(0)@5"}));
  EXPECT_EQ(LiveProcesses(), 0);
}

Process Waiter(Log* log, std::string name, double before, int times) {
  co_await Hold(before);
  for (int i = 0; i < times; ++i) {
    co_await WaitFor(7);
    log->Note(name);
  }
}

// The waiters of a code go on right after the model's routine has taken its
// release, in the order they began to wait (A at 0, C at 0.5, B at 1); one
// that waits again waits for the next release; another code wakes none.
TEST_F(ProcessRun, WaitersOfACodeGoOnAfterItsRoutineInTheOrderTheyBeganToWait) {
  Log log;
  gSlots.init = [] { Sim.EndTime = 10; };
  gSlots.preRun = [&] {
    Start(Waiter(&log, "A", 0, 2));
    Start(Waiter(&log, "B", 1, 1));
    Start(Waiter(&log, "C", 0.5, 1));
    SCHEDUL(7, 4);
    SCHEDUL(8, 5);
    SCHEDUL(7, 6);
    SCHEDUL(7, 8);
  };
  gSlots.event = [&](std::int16_t code) { log.Note("E" + std::to_string(code)); };
  const Outcome o = Run();
  ASSERT_EQ(o.status, kExitOk) << o.err;
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"E7@4", "A@4", "C@4", "B@4", "E8@5", "E7@6", "A@6", "E7@8"}));
}

// ---------------------------------------------------------------------------
// Processes in a continuous run: y' = -k y from y(0) = 1, a state event where
// y falls through 1/2 (at t = ln 2 / k), a process waiting for its code and
// one holding for a fixed time.

constexpr double kRate = 0.5;
constexpr double kHalf = 0.5;
constexpr double kTolerance = 1.0E-6;

struct Seen {
  std::vector<std::string> order;
  double wokeAt = -1, wokeLevel = -1, afterHoldZero = -1, heldUntil = -1, heldLevel = -1;
};

Process CrossingWaiter(Seen* seen) {
  co_await WaitFor(kCross);
  seen->order.push_back("waiter");
  seen->wokeAt = Sim.TNOW;
  seen->wokeLevel = SS(1);
  co_await Hold(0);
  seen->afterHoldZero = Sim.TNOW;
}

Process Holder(Seen* seen) {
  co_await Hold(1.25);
  seen->heldUntil = Sim.TNOW;
  seen->heldLevel = SS(1);
}

void DecaySetUp() {
  SimCommon& s = Sim;
  s.NumDD = 1;
  SS(1) = 1;
  s.EndTime = 3;
  s.MaxStep = 0.1_r;
  s.MinStep = 1.0E-6_r;
  s.AbsError = 1.0E-10_r;
  s.RelError = 1.0E-10_r;
  s.RecordDelta = 1;
  s.PrintDiscreteRelease = false;
  s.NumStateEvents = 1;
  StateEventSpec& half = s.StateEvents(1);
  half.EventCode = kCross;
  half.VarKind = VarKind::SS;
  half.VarIndex = 1;
  half.Direction = Direction::Falling;
  half.ThresholdKind = ThresholdKind::Constant;
  half.SetThresholdValue(kHalf);
  half.Tolerance = Real(kTolerance);
}

TEST_F(ProcessRun, AProcessWaitingForAStateEventGoesOnAtTheCrossing) {
  Seen seen;
  gSlots.init = DecaySetUp;
  gSlots.deriv = [] { DD(1) = -kRate * SS(1); };
  gSlots.preRun = [&] {
    Start(CrossingWaiter(&seen));
    Start(Holder(&seen));
  };
  gSlots.event = [&](std::int16_t code) {
    if (code == kCross) seen.order.push_back("routine");
  };
  const Outcome o = Run();
  ASSERT_EQ(o.status, kExitOk) << o.err;
  EXPECT_EQ(seen.order, (std::vector<std::string>{"routine", "waiter"}));
  // Released once the step lands in the band below 1/2, up to
  // tolerance / |y'| = 1.0E-6 / (k / 2) after the true crossing.
  const double crossing = std::log(2.0) / kRate;
  EXPECT_GE(seen.wokeAt, crossing - 1.0E-9);
  EXPECT_LE(seen.wokeAt, crossing + kTolerance / (kRate * kHalf) + 1.0E-9);
  EXPECT_LE(seen.wokeLevel, kHalf);
  EXPECT_GE(seen.wokeLevel, kHalf - kTolerance);
  // A Hold ends on its time exactly: the step is cut to it.
  EXPECT_EQ(seen.heldUntil, 1.25);
  EXPECT_NEAR(seen.heldLevel, std::exp(-kRate * 1.25), 1.0E-8);
}

// Hold(0) in a process woken by a state event: the process goes on at the
// crossing's own time, as after a discrete event, not at the end of the
// step after it.
TEST_F(ProcessRun, AHoldOfZeroAfterAStateEventEndsAtTheCrossingsTime) {
  Seen seen;
  gSlots.init = DecaySetUp;
  gSlots.deriv = [] { DD(1) = -kRate * SS(1); };
  gSlots.preRun = [&] { Start(CrossingWaiter(&seen)); };
  const Outcome o = Run();
  ASSERT_EQ(o.status, kExitOk) << o.err;
  ASSERT_GT(seen.wokeAt, 0);
  EXPECT_EQ(seen.afterHoldZero, seen.wokeAt);
}

// ---------------------------------------------------------------------------
// From one run to the next.

Process Stuck(Resource* r, Log* log, int* destroyed, std::string name) {
  Counted counted{destroyed};
  co_await r->Seize();
  log->Note("run " + std::to_string(Sim.RunNumber) + " " + name + " got");
  co_await WaitFor(kNever);
}

// Run 1 ends with two processes holding the desk's two units and two in its
// queue. Run 2's initialisation destroys the four (their frames' locals go
// with them) and puts the desk back as it was made, before InitHook; the
// end of the runs destroys run 2's four. The capacity comes from the set-up
// at each run's start.
TEST_F(ProcessRun, EachRunStartsWithoutTheProcessesAndTheQueueTheRunBeforeLeft) {
  Resource desk("Desk", 1);
  Log log;
  int destroyed = 0;
  struct AtInit {
    int destroyed;
    long live, queue;
    int inUse, capacity;
  };
  std::vector<AtInit> atInit;
  std::vector<std::vector<double>> stats;
  gSlots.init = [&] {
    Sim.EndTime = 5;
    Sim.NumberOfRuns = 2;
    if (Sim.RunNumber == 2)
      atInit.push_back({destroyed, LiveProcesses(), desk.QueueLength(), desk.InUse(), desk.Capacity()});
  };
  gSlots.preRun = [&] {
    desk.SetCapacity(int(XX(1)));
    for (const char* name : {"S1", "S2", "S3", "S4"}) Start(Stuck(&desk, &log, &destroyed, name));
  };
  gSlots.summary = [&] {
    stats.push_back({double(desk.Wait().Count()), desk.Wait().Mean(), desk.Queue().Mean(),
                     desk.Queue().TimeCovered(), desk.Utilisation().Mean()});
  };
  const Outcome o = Run({"--set", "XX(1)=2"});
  ASSERT_EQ(o.status, kExitOk) << o.err;
  ASSERT_EQ(atInit.size(), 1u);
  EXPECT_EQ(atInit[0].destroyed, 4);
  EXPECT_EQ(atInit[0].live, 0);
  EXPECT_EQ(atInit[0].queue, 0);
  EXPECT_EQ(atInit[0].inUse, 0);
  EXPECT_EQ(atInit[0].capacity, 1);
  EXPECT_EQ(destroyed, 8);
  EXPECT_EQ(LiveProcesses(), 0);
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"run 1 S1 got@0", "run 1 S2 got@0", "run 2 S1 got@0", "run 2 S2 got@0"}));
  // Each run alike: two grants without a wait, two waiting from 0 to 5, both
  // units busy.
  const std::vector<double> each{2, 0, 2, 5, 1};
  EXPECT_EQ(stats, (std::vector<std::vector<double>>{each, each}));
}

Process Customer(Resource* r, Log* log, int n) {
  co_await r->Seize();
  log->Note("run " + std::to_string(Sim.RunNumber) + " customer " + std::to_string(n));
  co_await Hold(Stream(2).Exponential(0.8));
  r->Release();
}

Process Arrivals(Resource* r, Log* log) {
  for (int n = 1;; ++n) {
    co_await Hold(Stream(1).Exponential(1));
    Start(Customer(r, log, n));
  }
}

// --run 2 makes run 2 as the three-run set-up makes it: the same grants at
// the same times and the same statistics, though run 1 left processes
// waiting and a queue behind it.
TEST_F(ProcessRun, RunROnItsOwnIsTheRthRunOfTheSetUp) {
  Resource desk("Desk", 1);
  Log log;
  std::map<int, std::vector<double>> stats;
  gSlots.init = [] {
    Sim.EndTime = 20;
    Sim.PrintDiscreteRelease = false;
  };
  gSlots.preRun = [&] { Start(Arrivals(&desk, &log)); };
  gSlots.summary = [&] {
    stats[Sim.RunNumber] = {double(desk.Wait().Count()), desk.Wait().Mean(), desk.Wait().Max(),
                            desk.Queue().Mean(), desk.Utilisation().Mean()};
  };
  auto ofRun = [](const std::vector<std::string>& lines, int run) {
    std::vector<std::string> of;
    for (const std::string& l : lines)
      if (l.starts_with("run " + std::to_string(run) + " ")) of.push_back(l);
    return of;
  };
  ASSERT_EQ(Run({"--set", "NumberOfRuns=3"}).status, kExitOk);
  const std::vector<std::string> all = log.lines;
  const auto allStats = stats;
  log.lines.clear();
  stats.clear();
  const Outcome alone = Run({"--set", "NumberOfRuns=3", "--run", "2"});
  ASSERT_EQ(alone.status, kExitOk) << alone.err;
  ASSERT_GT(ofRun(all, 2).size(), 5u);
  EXPECT_NE(ofRun(all, 1), ofRun(all, 2));  // replications differ, so the comparison means something
  EXPECT_EQ(log.lines, ofRun(all, 2));
  ASSERT_EQ(stats.size(), 1u);
  EXPECT_EQ(stats[2], allStats.at(2));
}

// ---------------------------------------------------------------------------
// Errors thrown inside a process end the program as the same errors thrown
// in an event routine do: the same exit status, standard error and report.

struct FailCase {
  const char* what;
  std::function<void()> fail;  // in the event routine, and in the process
  int status;                  // -1: the exception leaves RunProgram, as the program's main would see it
  std::string err;             // standard error
  bool holdNegative = false;   // the process's own way: co_await Hold(-1)
};

Process FailsAtTwo(const FailCase* c) {
  co_await Hold(2);
  if (c->holdNegative)
    co_await Hold(-1);
  else
    c->fail();
}

TEST_F(ProcessRun, AnErrorInAProcessIsReportedAsTheSameErrorInAnEventRoutine) {
  const std::vector<FailCase> cases{
      {"a run-time error", [] { throw RunTimeError("the model's own fault at 2"); }, kExitFailure,
       kRunTimeError + "the model's own fault at 2\n"},
      {"a processor error raised by the model", [] { ERRORREPORT(kErrNsimNegative); }, kExitFailure,
       "proc: VELK PROCESSOR ERROR  1001 SUB:CONTROL, VAR:nsim NEGATIVE OR ZERO VALUE.; the error report is in "
       "PROC.RPT\n"},
      {"a negative delay (processor error 4)", [] { SCHEDUL(3, -1); }, kExitFailure,
       "proc: VELK PROCESSOR ERROR  1004 SUB:SCHEDUL, VAR:DT NEGATIVE VALUE; the error report is in PROC.RPT\n",
       true},
      {"a std::runtime_error", [] { throw std::runtime_error("not the framework's"); }, -1, ""},
  };
  for (const FailCase& c : cases) {
    gSlots.init = [] {
      Sim.EndTime = 10;
      Sim.PrintDiscreteRelease = false;
    };
    gSlots.preRun = [] { SCHEDUL(1, 0); };
    gSlots.event = [&](std::int16_t code) {
      if (code == 1) SCHEDUL(2, 2);
      if (code == 2) c.fail();
    };
    const Outcome byRoutine = Run();
    gSlots.preRun = [&] { Start(FailsAtTwo(&c)); };
    gSlots.event = nullptr;
    const Outcome byProcess = Run();
    EXPECT_EQ(byRoutine.status, c.status) << c.what;
    EXPECT_EQ(byRoutine.err, c.err) << c.what;
    EXPECT_EQ(byProcess.status, byRoutine.status) << c.what;
    EXPECT_EQ(byProcess.err, byRoutine.err) << c.what;
    EXPECT_EQ(byProcess.escaped, byRoutine.escaped) << c.what;
    EXPECT_EQ(byProcess.report, byRoutine.report) << c.what;
  }
}

// ---------------------------------------------------------------------------
// The calendar: process resumes are entries of code 32767 with release lines
// of their own; the model's own entries of that code still reach its event
// routine, with their attributes, whoever scheduled them.

Process Ticker(Log* log) {
  for (int i = 1; i <= 3; ++i) {
    co_await Hold(1);
    log->Note("tick");
    SCHEDUL(kProcessEventCode, 0.5, {double(6 + i)});
  }
}

TEST_F(ProcessRun, TheModelsOwnEntriesOfCode32767ReachItsEventRoutine) {
  Log log;
  gSlots.init = [] {
    Sim.EndTime = 10;
    Sim.NumAttributes = 1;
    Sim.PrintDiscreteRelease = true;
  };
  gSlots.preRun = [&] {
    Start(Ticker(&log));
    SCHEDUL(kProcessEventCode, 0.25, {6});
  };
  gSlots.event = [&](std::int16_t code) { log.Note("E" + std::to_string(code) + " " + TimeText(Attributes(1))); };
  const Outcome o = Run();
  ASSERT_EQ(o.status, kExitOk) << o.err;
  EXPECT_EQ(log.lines, (std::vector<std::string>{"E32767 6@0.25", "tick@1", "E32767 7@1.5", "tick@2",
                                                 "E32767 8@2.5", "tick@3", "E32767 9@3.5"}));
  EXPECT_EQ(ReportLines(o.report, " DISCRETE EVENT: 32767 RELEASED AT "),
            (std::vector<std::string>{
                " DISCRETE EVENT: 32767 RELEASED AT       0.0000", " DISCRETE EVENT: 32767 RELEASED AT       0.2500",
                " DISCRETE EVENT: 32767 RELEASED AT       1.0000", " DISCRETE EVENT: 32767 RELEASED AT       1.5000",
                " DISCRETE EVENT: 32767 RELEASED AT       2.0000", " DISCRETE EVENT: 32767 RELEASED AT       2.5000",
                " DISCRETE EVENT: 32767 RELEASED AT       3.0000", " DISCRETE EVENT: 32767 RELEASED AT       3.5000"}));
}

// ---------------------------------------------------------------------------
// The resource's statistics: three jobs arriving at 0, 1 and 2, each holding
// the one unit for 2; the run ends at 8. Waits 0, 1 and 2; the queue holds
// one from 1 to 4 (two for no time at 2, when C arrives just before A
// leaves); the unit is busy from 0 to 6. A warm-up at 3 forgets what came
// before: C's wait alone, the queue's one from 3 to 4, the unit busy from 3
// to 6, of 5.

Process WarmUp(double at) {
  co_await Hold(at);
  ResetStatistics();
}

struct StatsCase {
  const char* what;
  double warmUp;  // below 0: none
  std::vector<std::string> rows;
};

std::string TallyRow(const char* name, long long count, const char* mean, const char* sd, const char* min,
                     const char* max) {
  char row[200];
  std::snprintf(row, sizeof row, "%10s%-17s %12lld %12s %12s %12s %12s", "", name, count, mean, sd, min, max);
  return row;
}

std::string AverageRow(const char* name, const char* time, const char* mean, const char* final, const char* min,
                       const char* max) {
  char row[200];
  std::snprintf(row, sizeof row, "%10s%-17s %12s %12s %12s %12s %12s", "", name, time, mean, final, min, max);
  return row;
}

// Figures worked out by hand, to the last bits a running mean may differ in.
void ExpectFigures(const std::vector<double>& actual, const std::vector<double>& expected, const char* what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_DOUBLE_EQ(actual[i], expected[i]) << what << ", figure " << i;
}

TEST_F(ProcessRun, TheResourceKeepsItsWaitQueueLengthAndUtilisation) {
  const std::vector<StatsCase> cases{
      {"the whole run", -1,
       {TallyRow("Desk wait", 3, "1", "1", "0", "2"), AverageRow("Desk utilisation", "8", "0.75", "0", "0", "1"),
        AverageRow("Desk queue length", "8", "0.375", "0", "0", "1")}},
      {"after a warm-up to 3", 3,
       {TallyRow("Desk wait", 1, "2", "---", "2", "2"), AverageRow("Desk utilisation", "5", "0.6", "0", "0", "1"),
        AverageRow("Desk queue length", "5", "0.2", "0", "0", "1")}},
  };
  for (const StatsCase& c : cases) {
    Resource desk("Desk", 1);
    Log log;
    gSlots.init = [] {
      Sim.EndTime = 8;
      Sim.PrintDiscreteRelease = false;
    };
    gSlots.preRun = [&] {
      for (const Job& j : {Job{"A", 0, 0, 1, 2}, Job{"B", 1, 0, 1, 2}, Job{"C", 2, 0, 1, 2}})
        Start(RunJob(&desk, &log, j));
      if (c.warmUp >= 0) Start(WarmUp(c.warmUp));
    };
    std::vector<double> figures;
    gSlots.summary = [&] {
      const Tally& w = desk.Wait();
      const TimeAverage &u = desk.Utilisation(), &q = desk.Queue();
      figures = {w.Mean(), u.Mean(), u.TimeCovered(), q.Mean(), q.Max()};
    };
    const Outcome o = Run();
    ASSERT_EQ(o.status, kExitOk) << c.what << ": " << o.err;
    EXPECT_EQ(ReportLines(o.report, "          Desk "), c.rows) << c.what;
    const std::vector<double> byHand =
        c.warmUp < 0 ? std::vector<double>{1, 0.75, 8, 0.375, 1} : std::vector<double>{2, 0.6, 5, 0.2, 1};
    ExpectFigures(figures, byHand, c.what);
  }
}

// ---------------------------------------------------------------------------
// A process that ends holding units.

Process KeepsTheUnit(Resource* r) { co_await r->Seize(); }

// A process that ends holding a unit is the model's fault: a run-time error
// naming the resource, rather than a holder that no longer exists, whose
// frame a later preempting request would read.
TEST_F(ProcessRun, AProcessEndingWithAUnitHeldIsARunTimeError) {
  Resource desk("Desk", 1, Preemption::Resume);
  Log log;
  gSlots.init = [] { Sim.EndTime = 50; };
  gSlots.preRun = [&] {
    Start(KeepsTheUnit(&desk));
    Start(RunJob(&desk, &log, {"H", 1, 1, 1, 1}));
  };
  const Outcome o = Run();
  EXPECT_EQ(o.status, kExitFailure);
  EXPECT_TRUE(o.err.starts_with(kRunTimeError + "resource \"Desk\": ")) << o.err;
}

}  // namespace
}  // namespace velk::process_test
