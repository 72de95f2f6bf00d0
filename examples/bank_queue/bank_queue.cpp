// BANK: one teller, customers who wait in a single line, and doors that close
// at minute 12. A discrete-event model without equations, meant as a template
// for models of your own.
//
// Events (codes rank LEF: at equal times the lowest code is released first):
//   1 DEPARTURE  the teller finishes a customer    attributes: number, arrival time
//   2 ARRIVAL    a customer comes in               attributes: number, arrival time
//   3 CLOSE      the doors close; later arrivals are turned away
// So a customer leaving at minute t frees the teller for one arriving at t,
// and a customer arriving at minute 12 still gets in.
//
// Times are fixed tables, so every run is the same. Results live in XX, the
// model's own values (zeroed by every run initialisation).
#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>

#include "velk.hpp"

namespace {

using namespace velk;

constexpr std::int16_t kDeparture = 1, kArrival = 2, kClose = 3;
constexpr double kClosingTime = 12;
constexpr double kGaps[] = {1, 1, 3, 2};        // minutes to the next arrival, by customer
constexpr double kServices[] = {3, 2, 2, 1, 3};  // minutes at the teller, by customer

// Where the results are kept in XX.
constexpr int kServed = 1, kTurnedAway = 2, kLongestLine = 3;
constexpr int kTotalWait = 4;    // minutes spent in line
constexpr int kTotalInBank = 5;  // minutes from arrival to departure

struct Customer {
  double number, arrived;
};
std::deque<Customer> line;  // waiting, first in line first
bool tellerBusy = false;
bool doorsClosed = false;

// Customer n takes entry n of a table, starting again after its end.
double Cycle(const auto& table, double n) { return table[std::size_t(n - 1) % std::size(table)]; }

void StartService(const Customer& c) {
  tellerBusy = true;
  XX(kTotalWait) += TNOW - c.arrived;
  SCHEDUL(kDeparture, Cycle(kServices, c.number), {c.number, c.arrived});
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
      SCHEDUL(kArrival, Cycle(kGaps, c.number), {c.number + 1, TNOW + Cycle(kGaps, c.number)});
      if (!tellerBusy) {
        StartService(c);
      } else {
        line.push_back(c);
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
      }
      EndWhenEmpty();
      break;
    case kClose:
      doorsClosed = true;
      EndWhenEmpty();
      break;
  }
}

// After each run initialisation: the set-up and the first events.
void InitialValues() {
  Sim.ProjectTitle = "BANK TELLER";
  Sim.NumAttributes = 2;
  Sim.SecondaryPriority = SecondaryPriority::LEF;
  Sim.EndTime = 60;           // a bound only: the run stops when the bank is empty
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
  m.SummaryHook = Results;
  m.cfgFileName = "BANK.CFG";
  m.reportFileName = "BANK.RPT";
  m.dataFileName = "BANK.DAT";
  return RunProgram(argc, argv, m);
}
