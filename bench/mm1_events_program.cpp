// MM1: the M/M/1 queue as a model program written with events alone, as a
// user writes one against velk.hpp: customers arrive with exponential gaps
// of mean 1/0.9 (stream 1), wait in one line (the model's own deque of
// arrival times) and are served first come, first served with exponential
// times of mean 1 (stream 2); a velk::Tally keeps each customer's wait in
// line. The run is the framework's batch run (RunProgram, --batch) up to
// EndTime, 200 000 time units unless the set-up says otherwise.
//
// The benchmark suite runs it as a process of its own against
// mm1_bare_loop.cpp, which draws the same numbers in a bare heap loop; the
// summary line MEAN WAIT (with more digits than the statistics' table) lets
// the suite check that both did the same work.
#include <cstdint>
#include <deque>

#include "velk.hpp"

namespace {

using namespace velk;

constexpr std::int16_t kDeparture = 1, kArrival = 2;
constexpr double kEndTime = 200000;
constexpr double kMeanGap = 1 / 0.9, kMeanService = 1;
constexpr int kArrivalStream = 1, kServiceStream = 2;

Tally wait("Wait");
std::deque<double> line;  // the arrival times of those waiting, first first
bool busy = false;

void StartService() { SCHEDUL(kDeparture, Stream(kServiceStream).Exponential(kMeanService)); }

void Events(std::int16_t code) {
  switch (code) {
    case kArrival:
      SCHEDUL(kArrival, Stream(kArrivalStream).Exponential(kMeanGap));
      if (busy) {
        line.push_back(TNOW);
      } else {
        busy = true;
        wait.Add(0);
        StartService();
      }
      break;
    case kDeparture:
      if (line.empty()) {
        busy = false;
        break;
      }
      wait.Add(TNOW - line.front());
      line.pop_front();
      StartService();
      break;
  }
}

void InitialValues() {
  Sim.ProjectTitle = "M/M/1 QUEUE";
  Sim.EndTime = kEndTime;
  Sim.WarmUp = 0;
  Sim.NumAttributes = 0;
  Sim.PrintDiscreteRelease = false;
  line.clear();
  busy = false;
}

// The first arrival, one gap after the start.
void StartRun() { SCHEDUL(kArrival, Stream(kArrivalStream).Exponential(kMeanGap)); }

void Results() {
  const std::string b10 = Blanks(10);
  ReportFile << kEol << b10 << "MM1 RESULTS" << kEol;
  ReportFile << b10 << "WAITS     " << Int(wait.Count()) << kEol;
  ReportFile << b10 << "MEAN WAIT " << Fix(wait.Mean(), 0, 11) << kEol;
}

}  // namespace

int main(int argc, char** argv) {
  ModelDefinition m;
  m.programName = "mm1";
  m.title = "MM1: an M/M/1 queue of events, run by the VELK 5.01 simulation framework.";
  m.EventHook = Events;
  m.InitHook = InitialValues;
  m.PreRunHook = StartRun;
  m.SummaryHook = Results;
  m.cfgFileName = "MM1.CFG";
  m.reportFileName = "MM1.RPT";
  m.dataFileName = "MM1.DAT";
  return RunProgram(argc, argv, m);
}
