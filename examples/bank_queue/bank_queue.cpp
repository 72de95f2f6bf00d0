// BANK: one teller, customers who wait in a single line, and doors that close
// at the end time. A discrete-event model without equations, meant as the
// template for models of your own: its statistics, its warm-up, its sampled
// data lines and its set-up are the parts to copy.
//
// Events (codes rank LEF: at equal times the lowest code is released first):
//   1 DEPARTURE  the teller finishes a customer    attributes: number, arrival time
//   2 ARRIVAL    a customer comes in               attributes: number, arrival time
//   3 CLOSE      the doors close; later arrivals are turned away
//   4 WARM-UP    the statistics forget what they collected so far
//   5 SAMPLE     one data line, and the next sample RecordDelta later
// So a customer leaving at minute t frees the teller for one arriving at t,
// a customer arriving at the closing time still gets in, and a sample shows
// the bank as the other events at its time left it.
//
// The set-up (the menu, a configuration file or --set NAME=VALUE):
//   EndTime      the closing time, 60 minutes unless the set-up says
//                otherwise. Whoever is inside then is still served: the
//                close lifts the run's end time, and the run ends once the
//                teller is idle.
//   XX(2)        1 keeps the doors open: no close, and the run ends at
//                EndTime with whoever is inside still there (a long run of
//                the queue as it settles); 0, the default, closes them.
//   XX(1)        the warm-up time: the statistics restart there, so that
//                they describe the queue after it rather than the empty
//                bank at the start (0, the default: no warm-up). Events at
//                the warm-up time itself come before it (codes 1 to 3).
//   RecordDelta  the time between data lines, 1 minute by default. The
//                framework writes data lines by itself only for runs with
//                equations; this model writes its own with the SAMPLE
//                event, at 0, RecordDelta, 2 RecordDelta, ...
//   PrintDiscreteRelease  off here: a line per released event in the
//                report and on the console would make a long run's report
//                hundreds of times the size of its results. The set-up can
//                still turn it on (--set PrintDiscreteRelease=1), since the
//                set-up is applied after InitHook.
//
// The times are random: exponential gaps between arrivals with a mean of 2
// minutes (random stream 1), and exponential times at the teller with a mean
// of 1.5 minutes (stream 2), so a one-teller M/M/1 queue while the doors are
// open: its mean wait in line settles at rho / (mu - lambda) = 4.5 minutes.
// One stream for each source, so that a change in how the services draw
// leaves the arrivals as they were. The seed (--seed N) and the run number
// decide the numbers: each run of a set-up is a replication of its own, and
// the same seed gives the same runs.
//
// The results are statistics (the framework restarts them at each run's
// initialisation and writes them after the summary, and --results writes
// them for scripts): the wait in line and the time in the bank of each
// customer, the time-averaged length of the line and the teller's use.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <sstream>
#include <string>

#include "velk.hpp"

namespace {

using namespace velk;

constexpr std::int16_t kDeparture = 1, kArrival = 2, kClose = 3, kWarmUp = 4, kSample = 5;
constexpr double kClosingTime = 60;   // minutes, unless the set-up gives another EndTime
constexpr double kSampleEvery = 1;    // minutes, unless the set-up gives another RecordDelta
constexpr double kMeanGap = 2;        // minutes between arrivals, on average
constexpr double kMeanService = 1.5;  // minutes at the teller, on average
constexpr int kArrivalStream = 1, kServiceStream = 2;

// The model's values in XX: its two set-up values, and the line's length
// for the recorded column (a column records SS, DD or XX).
constexpr int kWarmUpTime = 1, kDoorsOpen = 2, kInLine = 3;

Tally wait("Wait");                  // minutes in line, at the start of each service
Tally inBank("Time in bank");        // minutes from arrival to departure, at each departure
TimeAverage queue("Queue length");   // customers in line
TimeAverage busy("Teller busy");     // 1 while the teller serves, 0 while idle
Statistic* const kStatistics[] = {&wait, &inBank, &queue, &busy};

struct Customer {
  double number, arrived;
};
std::deque<Customer> line;  // waiting, first in line first
bool tellerBusy = false;
bool doorsClosed = false;
long turnedAway = 0;
bool initialised = false;  // InitHook ran for this run: its first events are still to come

void LineChanged() {
  XX(kInLine) = double(line.size());
  queue.Set(double(line.size()));
}

void SetTeller(bool serving) {
  tellerBusy = serving;
  busy.Set(serving ? 1 : 0);
}

void StartService(const Customer& c) {
  SetTeller(true);
  wait.Add(TNOW - c.arrived);
  SCHEDUL(kDeparture, Stream(kServiceStream).Exponential(kMeanService), {c.number, c.arrived});
}

// Once the doors are closed and the teller is idle, the run is over.
void EndWhenEmpty() {
  if (doorsClosed && !tellerBusy) Sim.StopFlag = true;
}

// The data line now, and the next sample RecordDelta later. An interval
// that cannot move the clock (0, or one lost in the rounding of the time)
// would sample at this time for ever.
void Sample() {
  RECORDDATA(RecordMode::Line);
  const double every = Sim.RecordDelta;
  if (!(Real(TNOW + every) > TNOW)) {
    std::ostringstream why;
    why << "RecordDelta is " << every << ": the samples would not move on from " << double(TNOW);
    throw RunTimeError(why.str());
  }
  SCHEDUL(kSample, every);
}

void Events(std::int16_t code) {
  const Customer c{Attributes(1), Attributes(2)};
  switch (code) {
    case kArrival:
      if (doorsClosed) {
        ++turnedAway;
        break;
      }
      // Each arrival brings on the next one.
      {
        const double gap = Stream(kArrivalStream).Exponential(kMeanGap);
        SCHEDUL(kArrival, gap, {c.number + 1, TNOW + gap});
      }
      if (!tellerBusy) {
        StartService(c);
      } else {
        line.push_back(c);
        LineChanged();
      }
      break;
    case kDeparture:
      inBank.Add(TNOW - c.arrived);
      SetTeller(false);
      if (!line.empty()) {
        StartService(line.front());
        line.pop_front();
        LineChanged();
      }
      EndWhenEmpty();
      break;
    case kClose:
      doorsClosed = true;
      // The run goes on past the closing time until the last customer leaves.
      Sim.EndTime = 1.0E20_r;
      EndWhenEmpty();
      break;
    case kWarmUp:
      for (Statistic* s : kStatistics) s->Reset();
      break;
    case kSample:
      Sample();
      break;
  }
}

// After each run initialisation, before the set-up is applied: the model's
// defaults, which the set-up may change, and its own state.
void InitialValues() {
  Sim.ProjectTitle = "BANK TELLER";
  Sim.NumAttributes = 2;
  Sim.SecondaryPriority = SecondaryPriority::LEF;
  Sim.PrintDiscreteRelease = false;
  Sim.EndTime = kClosingTime;
  Sim.RecordDelta = kSampleEvery;
  XX(kWarmUpTime) = 0;
  XX(kDoorsOpen) = 0;
  Sim.NumRecorded = 2;  // the time and the line, at each sample
  Sim.RecordedVars(2).VarKind = VarKind::XX;
  Sim.RecordedVars(2).VarIndex = kInLine;
  Sim.RecordedVars(2).Title = "In line";
  line.clear();
  tellerBusy = doorsClosed = false;
  turnedAway = 0;
  initialised = true;
}

// After the set-up of each run: the data file's header for a run that will
// be executed, and for a run that was initialised the first events, whose
// times the set-up gives. A run that carries on from the one before
// (Reinitialize off) has its events already.
void StartRun() {
  if (Sim.RunSimulation) RECORDDATA(RecordMode::Header);
  if (!initialised) return;
  initialised = false;
  SCHEDUL(kArrival, 0, {1, 0});  // customer 1 at minute 0
  SCHEDUL(kSample, 0);
  if (XX(kDoorsOpen) != 1) SCHEDUL(kClose, Sim.EndTime);
  if (XX(kWarmUpTime) > 0) SCHEDUL(kWarmUp, XX(kWarmUpTime));
}

// The model's lines after the summary report; the statistics follow.
void Results() {
  const std::string b10 = Blanks(10);
  const long inside = long(line.size()) + (tellerBusy ? 1 : 0);
  ReportFile << kEol << b10 << "BANK TELLER RESULTS" << kEol;
  ReportFile << b10 << "CUSTOMERS TURNED AWAY " << Int(turnedAway, 5) << kEol;
  ReportFile << b10 << "STILL IN THE BANK     " << Int(inside, 5) << kEol;
}

}  // namespace

int main(int argc, char** argv) {
  ModelDefinition m;
  m.programName = "bank_queue";
  m.title = "BANK: a single-teller queue, run by the VELK 5.01 simulation framework.";
  m.EventHook = Events;
  m.InitHook = InitialValues;
  m.PreRunHook = StartRun;
  m.SummaryHook = Results;
  m.cfgFileName = "BANK.CFG";
  m.reportFileName = "BANK.RPT";
  m.dataFileName = "BANK.DAT";
  return RunProgram(argc, argv, m);
}
