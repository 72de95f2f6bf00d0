// MMC: customers arrive at random, wait in one line for the first free of c
// servers, are served and leave: the M/M/c queue, written as processes over
// a resource. The resource keeps the statistics by itself ("Servers wait",
// "Servers queue length", "Servers utilisation"); the model adds the time
// in the system. The set-up: EndTime (the run's length, 10000 minutes),
// WarmUp (the framework's warm-up: the statistics forget the first 500
// minutes, from the empty counter) and the parameters below, which --set
// takes by name (--set Servers=3) and --fields lists. The seed (--seed N)
// and the run number decide the random numbers: stream 1 the arrivals,
// stream 2 the services.
#include "velk.hpp"

using namespace velk;

namespace {

Parameter arrivalRate("ArrivalRate", 1, 0.8, "customers arriving a minute, on average");
Parameter serviceRate("ServiceRate", 2, 0.5, "customers a server finishes a minute, on average");
Parameter servers("Servers", 3, 2, "servers at the counter");
Resource counter("Servers", 2);
Tally inSystem("Time in system");

Process Customer() {
  const double arrived = TNOW;
  co_await counter.Seize();
  co_await Hold(Stream(2).Exponential(1 / serviceRate));
  counter.Release();
  inSystem.Add(TNOW - arrived);
}

Process Arrivals() {
  for (;;) {
    co_await Hold(Stream(1).Exponential(1 / arrivalRate));
    Start(Customer());
  }
}

}  // namespace

int main(int argc, char** argv) {
  ModelDefinition m;
  m.programName = "mmc";
  m.title = "MMC: an M/M/c queue of processes, run by the VELK 5.01 simulation framework.";
  // A run that is initialised takes its defaults (its length and its
  // warm-up, which the set-up may change) and starts its processes; their
  // first steps come once the set-up is in place. Each run's set-up gives
  // the servers.
  m.InitHook = [] {
    Sim.ProjectTitle = "M/M/C QUEUE";
    Sim.EndTime = 10000;
    Sim.WarmUp = 500;
    Sim.PrintDiscreteRelease = false;
    Start(Arrivals());
  };
  m.PreRunHook = [] { counter.SetCapacity(int(servers)); };
  m.cfgFileName = "MMC.CFG";
  m.reportFileName = "MMC.RPT";
  m.dataFileName = "MMC.DAT";
  return RunProgram(argc, argv, m);
}
