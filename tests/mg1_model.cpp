// An M/G/1 queue for the tests of velk-stats' paired comparisons, run as a
// user runs a model: customers arrive at random (ArrivalRate a minute,
// stream 1) at one server and are served in a mean of one minute, each
// service a minute long (Service=0) or uniform from 0 to 2 minutes
// (Service=1, stream 2). The arrivals draw from a stream of their own
// whatever the service, so that the runs of one seed and run number see
// the same customers arrive under either law: the two laws are compared
// with common random numbers. The server keeps the statistics ("Server
// wait", "Server queue length", "Server utilisation"); the set-up's WarmUp
// resets them.
#include "velk.hpp"

using namespace velk;

namespace {

Parameter arrivalRate("ArrivalRate", 1, 0.5, "customers arriving a minute, on average");
Parameter service("Service", 2, 0, "0: every service a minute; 1: uniform from 0 to 2 minutes");
Resource server("Server", 1);

double ServiceTime() { return service == 0 ? 1.0 : Stream(2).Uniform(0, 2); }

Process Customer() {
  co_await server.Seize();
  co_await Hold(ServiceTime());
  server.Release();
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
  m.programName = "mg1_model";
  m.title = "An M/G/1 queue, for the tests of paired comparisons.";
  m.InitHook = [] {
    Sim.ProjectTitle = "M/G/1";
    Sim.EndTime = 10000;
    Sim.PrintDiscreteRelease = false;
    Start(Arrivals());
  };
  m.cfgFileName = "MG1.CFG";
  m.reportFileName = "MG1.RPT";
  m.dataFileName = "MG1.DAT";
  return RunProgram(argc, argv, m);
}
