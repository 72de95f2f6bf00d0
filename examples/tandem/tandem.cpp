// TANDEM: a line of two stations, one server each: every customer is served
// at the first, then at the second, and leaves. Customers come at random;
// a share of them are express customers, whom each station serves before
// the regular ones waiting (a larger priority is served first; a service
// under way is not broken off). A process per customer over two resources.
//
// With exponential times between arrivals and at both stations, the line
// is a Jackson network: whatever the order of service, each station holds
// as many customers on average as an M/M/1 queue of its own, and a
// customer's mean time in the line is 1 / (Rate1 - ArrivalRate) +
// 1 / (Rate2 - ArrivalRate). The express customers' and the regular ones'
// waits at each station follow Cobham's formula.
//
// Random streams: 1 the arrivals, 2 and 3 the two stations' services, 4
// the customers' classes. The statistics: each station's own ("Station 1
// wait", "... queue length", "... utilisation") and the time in the line,
// over all customers and by class, after a warm-up of 500 minutes (the
// framework's WarmUp, which --set changes).
#include "velk.hpp"

namespace {

using namespace velk;

Parameter arrivalRate("ArrivalRate", 1, 0.5, "customers arriving a minute, on average");
Parameter rate1("Rate1", 2, 1.0, "customers station 1 finishes a minute, on average");
Parameter rate2("Rate2", 3, 0.8, "customers station 2 finishes a minute, on average");
Parameter expressShare("ExpressShare", 4, 0.2, "the share of customers served first at both stations");

constexpr double kExpress = 1, kRegular = 0;  // the priorities

Resource station1("Station 1", 1);
Resource station2("Station 2", 1);
Tally inLine("Time in line");
Tally expressInLine("Express in line");
Tally regularInLine("Regular in line");

Process Customer(double priority) {
  const double arrived = TNOW;
  co_await station1.Seize(priority);
  co_await Hold(Stream(2).Exponential(1 / rate1));
  station1.Release();
  co_await station2.Seize(priority);
  co_await Hold(Stream(3).Exponential(1 / rate2));
  station2.Release();
  inLine.Add(TNOW - arrived);
  (priority == kExpress ? expressInLine : regularInLine).Add(TNOW - arrived);
}

Process Arrivals() {
  for (;;) {
    co_await Hold(Stream(1).Exponential(1 / arrivalRate));
    Start(Customer(Stream(4).Uniform(0, 1) < expressShare ? kExpress : kRegular));
  }
}

void InitialValues() {
  Sim.ProjectTitle = "TANDEM LINE";
  Sim.EndTime = 20000;
  Sim.WarmUp = 500;  // the statistics forget the line's start from empty
  Sim.PrintDiscreteRelease = false;
  Start(Arrivals());
}

}  // namespace

int main(int argc, char** argv) {
  ModelDefinition m;
  m.programName = "tandem";
  m.title = "TANDEM: two stations in a line with an express class, run by the VELK 5.01 simulation framework.";
  m.InitHook = InitialValues;
  m.cfgFileName = "TANDEM.CFG";
  m.reportFileName = "TANDEM.RPT";
  m.dataFileName = "TANDEM.DAT";
  return RunProgram(argc, argv, m);
}
