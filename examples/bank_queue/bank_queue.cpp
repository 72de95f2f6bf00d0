// BANK: one teller, customers who wait in a single line, and doors that close
// at the end time. A discrete-event model without equations, meant as the
// template for models of your own: its statistics, its warm-up, its sampled
// data lines and its set-up are the parts to copy.
//
// The teller is a resource (velk::Resource): the model asks it for the
// teller with the event code to release when the teller is free for the
// customer, and gives the teller back at the departure. The resource keeps
// the line (first come, first served), knows whether the teller is busy and
// keeps the statistics of both; the model keeps no line of its own.
//
// Events (codes rank LEF: at equal times the lowest code is released first):
//   1 DEPARTURE  the teller finishes a customer    attributes: number, arrival time
//   2 ARRIVAL    a customer comes in               attributes: number, arrival time
//   3 CLOSE      the doors close; later arrivals are turned away
//   5 SAMPLE     one data line, and the next sample RecordDelta later
//   6 SERVICE    the teller is granted to a customer  attributes: number, arrival time
// (Code 4 was the bank's own warm-up event; the warm-up is now the
// framework's, below.)
// So a customer leaving at minute t frees the teller for one arriving at t,
// a customer arriving at the closing time still gets in, and a sample shows
// the bank as the other events at its time left it. The teller is granted
// at the time it falls free (at an arrival to an idle teller, or at the
// departure before); SERVICE follows at that same time, once the events
// due then have been released.
//
// The set-up (the menu, a configuration file or --set NAME=VALUE):
//   EndTime      the closing time, 60 minutes unless the set-up says
//                otherwise. Whoever is inside then is still served: the
//                close lifts the run's end time, and the run ends once the
//                teller is idle.
//   XX(2)        1 keeps the doors open: no close, and the run ends at
//                EndTime with whoever is inside still there (a long run of
//                the queue as it settles); 0, the default, closes them.
//   WarmUp       the warm-up time, the framework's own setting (--set
//                WarmUp=20): every statistic, the teller's included,
//                forgets what it collected there, so that they describe the
//                queue after it rather than the empty bank at the start (0,
//                the default: no warm-up). The events due at the warm-up
//                time itself, whatever their codes, come before it. It is
//                not an event: the release lines and the event counts do
//                not show it. XX(1) held the warm-up time before the
//                framework had one: a set-up that still gives it is refused
//                (a run-time error naming WarmUp) rather than run without
//                the warm-up it asks for.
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
// them for scripts): the teller's own ("Teller wait", each customer's wait
// in line; "Teller queue length", the time-averaged length of the line;
// "Teller utilisation", the teller's use) and the model's time in the bank
// of each customer.
#include <cstdint>
#include <sstream>
#include <string>

#include "velk.hpp"

namespace {

using namespace velk;

constexpr std::int16_t kDeparture = 1, kArrival = 2, kClose = 3, kSample = 5, kService = 6;
constexpr double kClosingTime = 60;   // minutes, unless the set-up gives another EndTime
constexpr double kSampleEvery = 1;    // minutes, unless the set-up gives another RecordDelta
constexpr double kMeanGap = 2;        // minutes between arrivals, on average
constexpr double kMeanService = 1.5;  // minutes at the teller, on average
constexpr int kArrivalStream = 1, kServiceStream = 2;

// The model's values in XX: its set-up value, and the line's length for
// the recorded column (a column records SS, DD or XX). XX(1) was the
// warm-up time (kOldWarmUp): it must stay 0.
constexpr int kOldWarmUp = 1, kDoorsOpen = 2, kInLine = 3;

Resource teller("Teller", 1);       // its line, its use and their statistics
Tally inBank("Time in bank");       // minutes from arrival to departure, at each departure

bool doorsClosed = false;
long turnedAway = 0;
bool initialised = false;  // InitHook ran for this run: its first events are still to come

// Once the doors are closed and the teller is idle, the run is over.
void EndWhenEmpty() {
  if (doorsClosed && teller.InUse() == 0) Sim.StopFlag = true;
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
  const double number = Attributes(1), arrived = Attributes(2);
  switch (code) {
    case kArrival:
      if (doorsClosed) {
        ++turnedAway;
        break;
      }
      // Each arrival brings on the next one.
      {
        const double gap = Stream(kArrivalStream).Exponential(kMeanGap);
        SCHEDUL(kArrival, gap, {number + 1, TNOW + gap});
      }
      teller.Request(kService, {number, arrived});
      break;
    case kService:
      SCHEDUL(kDeparture, Stream(kServiceStream).Exponential(kMeanService), {number, arrived});
      break;
    case kDeparture:
      inBank.Add(TNOW - arrived);
      teller.Release();
      EndWhenEmpty();
      break;
    case kClose:
      doorsClosed = true;
      // The run goes on past the closing time until the last customer leaves.
      Sim.EndTime = 1.0E20_r;
      EndWhenEmpty();
      break;
    case kSample:
      Sample();
      break;
  }
  // The line for the recorded column, as the event left it.
  XX(kInLine) = double(teller.QueueLength());
}

// After each run initialisation, before the set-up is applied: the model's
// defaults, which the set-up may change, and its own state (the teller's is
// restarted by the framework).
void InitialValues() {
  Sim.ProjectTitle = "BANK TELLER";
  Sim.NumAttributes = 2;
  Sim.SecondaryPriority = SecondaryPriority::LEF;
  Sim.PrintDiscreteRelease = false;
  Sim.EndTime = kClosingTime;
  Sim.RecordDelta = kSampleEvery;
  Sim.WarmUp = 0;  // none unless the set-up gives one
  XX(kDoorsOpen) = 0;
  Sim.NumRecorded = 2;  // the time and the line, at each sample
  Sim.RecordedVars(2).VarKind = VarKind::XX;
  Sim.RecordedVars(2).VarIndex = kInLine;
  Sim.RecordedVars(2).Title = "In line";
  doorsClosed = false;
  turnedAway = 0;
  initialised = true;
}

// After the set-up of each run: the data file's header for a run that will
// be executed, and for a run that was initialised the first events, whose
// times the set-up gives. A run that carries on from the one before
// (Reinitialize off) has its events already.
void StartRun() {
  // A configuration file or a script of the bank from before the framework's
  // warm-up may give XX(1): run without the warm-up it means, the results
  // would differ without a word.
  if (XX(kOldWarmUp) != 0) {
    std::ostringstream why;
    why << "XX(1) is " << double(XX(kOldWarmUp)) << ": the bank's warm-up time is WarmUp now (--set WarmUp="
        << double(XX(kOldWarmUp)) << "), and XX(1) must be 0";
    throw RunTimeError(why.str());
  }
  if (Sim.RunSimulation) RECORDDATA(RecordMode::Header);
  if (!initialised) return;
  initialised = false;
  SCHEDUL(kArrival, 0, {1, 0});  // customer 1 at minute 0
  SCHEDUL(kSample, 0);
  if (XX(kDoorsOpen) != 1) SCHEDUL(kClose, Sim.EndTime);
}

// The model's lines after the summary report; the statistics follow.
void Results() {
  const std::string b10 = Blanks(10);
  const long inside = teller.QueueLength() + teller.InUse();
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
