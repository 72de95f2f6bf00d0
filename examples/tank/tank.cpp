// TANK: a tank that drains through its outlet, and a pump that refills it
// whenever the level falls to a low mark. A combined model: the level is a
// differential equation, the low mark a state event, and the pump a process
// that waits for that state event.
//
// Equation (NumDD = 1): SS(1) the level (m), DD(1) = -k SS(1): the outflow
// is proportional to the level, so from a full level h0 the tank reaches
// the low mark h1 after ln(h0 / h1) / k hours.
//
// State event 1, LOW: SS(1) falling through XX(3), the parameter Low. Its
// release line " THRESHOLD CROSSED, S.EVENT TYPE(  1) RELEASED AT ..." is
// the moment the pump process, waiting with co_await WaitFor(1), goes on.
// The pump then needs PumpStart hours to start (the tank keeps draining,
// below the mark), and fills the tank to Full at once.
//
// The statistics: "Time to low", the hours from each filling to the next
// low mark (ln(Full / Low) / Drain each time), and "Refilled from", the
// level the pump found when it started, Low exp(-Drain PumpStart). The data
// file records the level every RecordDelta (0.1 h). Each run starts full.
#include <cmath>
#include <cstdint>

#include "velk.hpp"

namespace {

using namespace velk;

constexpr std::int16_t kLow = 1;  // the state event's code
constexpr int kLevel = 1;         // in SS and DD

Parameter drain("Drain", 1, 0.25, "the outlet's rate k per hour: the level falls by k times itself an hour");
Parameter full("Full", 2, 8, "the level the pump fills the tank to, m");
Parameter low("Low", 3, 2, "the level that calls the pump, m");
Parameter pumpStart("PumpStart", 4, 0.5, "the hours the pump needs to start");
Tally timeToLow("Time to low");
Tally refillFrom("Refilled from");

Process Pump() {
  double filled = TNOW;
  for (;;) {
    co_await WaitFor(kLow);
    timeToLow.Add(TNOW - filled);
    if (pumpStart > 0) co_await Hold(pumpStart);
    refillFrom.Add(SS(kLevel));
    SS(kLevel) = full;
    filled = TNOW;
  }
}

void InitialValues() {
  SimCommon& s = Sim;
  s.ProjectTitle = "TANK AND PUMP";
  s.PrintDiscreteRelease = false;
  s.NumDD = 1;
  s.EndTime = 40;
  s.MaxStep = 0.1_r;
  s.MinStep = 1.0E-6_r;
  s.RecordDelta = 0.1_r;
  s.AbsError = 1.0E-9_r;
  s.RelError = 1.0E-9_r;

  s.NumStateEvents = 1;
  StateEventSpec& mark = s.StateEvents(1);
  mark.EventCode = kLow;
  mark.VarKind = VarKind::SS;
  mark.VarIndex = kLevel;
  mark.Direction = Direction::Falling;
  mark.ThresholdKind = ThresholdKind::XX;  // the parameter Low, as the set-up gives it
  mark.SetThresholdIndex(std::uint16_t(low.Slot()));
  mark.Tolerance = 1.0E-7_r;

  s.NumRecorded = 2;
  s.RecordedVars(2).VarKind = VarKind::SS;
  s.RecordedVars(2).VarIndex = kLevel;
  s.RecordedVars(2).Title = "Level";
  Start(Pump());
}

// The tank starts full, at the level the set-up gives.
void StartRun() { SS(kLevel) = full; }

void Equations() { DD(kLevel) = -drain * SS(kLevel); }

}  // namespace

int main(int argc, char** argv) {
  ModelDefinition m;
  m.programName = "tank";
  m.title = "TANK: a draining tank and its pump, run by the VELK 5.01 simulation framework.";
  m.InitHook = InitialValues;
  m.PreRunHook = StartRun;
  m.DerivHook = Equations;
  m.cfgFileName = "TANK.CFG";
  m.reportFileName = "TANK.RPT";
  m.dataFileName = "TANK.DAT";
  return RunProgram(argc, argv, m);
}
