// BANK: one teller, customers who wait in a single line, and doors that close
// at minute 60. A discrete-event model without equations, meant as a template
// for models of your own.
//
// Events (codes rank LEF: at equal times the lowest code is released first):
//   1 DEPARTURE  the teller finishes a customer    attributes: number, arrival time
//   2 ARRIVAL    a customer comes in               attributes: number, arrival time
//   3 CLOSE      the doors close; later arrivals are turned away
// So a customer leaving at minute t frees the teller for one arriving at t,
// and a customer arriving at minute 60 still gets in.
//
// The times are random: exponential gaps between arrivals with a mean of 2
// minutes (random stream 1), and exponential times at the teller with a mean
// of 1.5 minutes (stream 2), so a one-teller M/M/1 queue while the doors are
// open. One stream for each source, so that a change in how the services
// draw leaves the arrivals as they were. The seed (--seed N) and the run
// number decide the numbers: each run of a set-up is a replication of its
// own, and the same seed gives the same runs. Results live in XX, the model's
// own values (zeroed by every run initialisation).
#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>

#include "velk.hpp"

namespace {

using namespace velk;

constexpr std::int16_t kDeparture = 1, kArrival = 2, kClose = 3;
constexpr double kClosingTime = 60;
constexpr double kMeanGap = 2;        // minutes between arrivals, on average
constexpr double kMeanService = 1.5;  // minutes at the teller, on average
constexpr int kArrivalStream = 1, kServiceStream = 2;

// Where the results are kept in XX.
constexpr int kServed = 1, kTurnedAway = 2, kLongestLine = 3;
constexpr int kTotalWait = 4;    // minutes spent in line
constexpr int kTotalInBank = 5;  // minutes from arrival to departure
constexpr int kInLine = 6;       // customers in line now: recorded at each event

struct Customer {
  double number, arrived;
};
std::deque<Customer> line;  // waiting, first in line first
bool tellerBusy = false;
bool doorsClosed = false;

void StartService(const Customer& c) {
  tellerBusy = true;
  XX(kTotalWait) += TNOW - c.arrived;
  SCHEDUL(kDeparture, Stream(kServiceStream).Exponential(kMeanService), {c.number, c.arrived});
}

// Once the doors are closed and the teller is idle, the run is over.
void EndWhenEmpty() {
  if (doorsClosed && !tellerBusy) Sim.StopFlag = true;
}

void Events(std::int16_t code) {
  const Customer c{Attributes(1), Attributes(2)};
  switch (code) {
    case kArrival:
      if (doorsClosed) {
        XX(kTurnedAway) += 1;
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
        XX(kInLine) = double(line.size());
        XX(kLongestLine) = std::max<double>(XX(kLongestLine), double(line.size()));
      }
      break;
    case kDeparture:
      XX(kServed) += 1;
      XX(kTotalInBank) += TNOW - c.arrived;
      tellerBusy = false;
      if (!line.empty()) {
        StartService(line.front());
        line.pop_front();
        XX(kInLine) = double(line.size());
      }
      EndWhenEmpty();
      break;
    case kClose:
      doorsClosed = true;
      EndWhenEmpty();
      break;
  }
  // A run without equations records where the model asks: after each event.
  RECORDDATA(RecordMode::Line);
}

// After the set-up of each run: the data file's header for the run.
void StartRecording() { RECORDDATA(RecordMode::Header); }

// After each run initialisation: the set-up and the first events.
void InitialValues() {
  Sim.ProjectTitle = "BANK TELLER";
  Sim.NumAttributes = 2;
  Sim.SecondaryPriority = SecondaryPriority::LEF;
  Sim.EndTime = 1000;         // a bound only: the run stops when the bank is empty
  Sim.NumRecorded = 2;  // the time and the line, after each event
  Sim.RecordedVars(2).VarKind = VarKind::XX;
  Sim.RecordedVars(2).VarIndex = kInLine;
  Sim.RecordedVars(2).Title = "In line";
  line.clear();
  tellerBusy = doorsClosed = false;
  SCHEDUL(kArrival, 0, {1, 0});  // customer 1 at minute 0
  SCHEDUL(kClose, kClosingTime);
}

// The model's lines after the summary report.
void Results() {
  const double served = std::max<double>(XX(kServed), 1);
  const std::string b10 = Blanks(10);
  ReportFile << kEol << b10 << "BANK TELLER RESULTS" << kEol;
  ReportFile << b10 << "CUSTOMERS SERVED      " << Int(long(XX(kServed)), 5) << kEol;
  ReportFile << b10 << "CUSTOMERS TURNED AWAY " << Int(long(XX(kTurnedAway)), 5) << kEol;
  ReportFile << b10 << "LONGEST WAITING LINE  " << Int(long(XX(kLongestLine)), 5) << kEol;
  ReportFile << b10 << "MEAN WAIT IN LINE     " << Fix(XX(kTotalWait) / served, 10, 4) << kEol;
  ReportFile << b10 << "MEAN TIME IN BANK     " << Fix(XX(kTotalInBank) / served, 10, 4) << kEol;
}

}  // namespace

int main(int argc, char** argv) {
  ModelDefinition m;
  m.programName = "bank_queue";
  m.title = "BANK: a single-teller queue, run by the VELK 5.01 simulation framework.";
  m.EventHook = Events;
  m.InitHook = InitialValues;
  m.PreRunHook = StartRecording;
  m.SummaryHook = Results;
  m.cfgFileName = "BANK.CFG";
  m.reportFileName = "BANK.RPT";
  m.dataFileName = "BANK.DAT";
  return RunProgram(argc, argv, m);
}
