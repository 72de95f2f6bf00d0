/*
 * Defines a linear five-equation model with a sinusoidal input. Model() hands the framework the
 * hooks; InitialValues fills the starting state and run settings in Sim, and Equations computes
 * the derivatives from SS and TNOW at each evaluation.
 */
#include "model/eco_model.hpp"

#include <cmath>

#include "velk.hpp"

namespace eco {

using namespace velk;

void Events(std::int16_t) {}

void InitialValues() {
  SimCommon& s = Sim;
  SS(1) = 0.83_r;
  SS(2) = 0.003_r;
  SS(3) = 0.0001_r;
  SS(4) = 0;
  SS(5) = 0;
  s.StartTime = 0;
  s.EndTime = 2.0_r;
  s.RecordDelta = 0.025_r;
  s.MaxStep = 0.025_r;
  s.MinStep = 0.0025_r;
  s.NumDD = 5;
  s.NumSS = 1;
  // With 0 the integrator weighs errors by |old| + |new| alone; an equation where both are 0 drops
  // out of the test.
  s.AbsError = 0;
  s.NumRecorded = 7;
  static const char* const kTitles[] = {"Plants", "Herbivores", "Carnovores", "Organic", "Environment", "Solar Energy"};
  // Slot i records SS(i - 1), so slot 7 is SS(6); slot 1 is not set here.
  for (int i = 2; i <= 7; ++i) {
    RecordedVarSpec& r = s.RecordedVars(i);
    r.VarKind = VarKind::SS;
    r.VarIndex = static_cast<std::uint16_t>(i - 1);
    r.Title = kTitles[i - 2];
  }
}

// SS(1..6) and DD(1..5) through views checked once a call, built for both
// instruction sets.
VELK_EQUATIONS(Equations) {
  const auto ss = SS.View(1, 6);
  const auto dd = DD.View(1, 5);
  const double t = TNOW;
  const double x1 = ss(1), x2 = ss(2), x3 = ss(3);
  // Must precede dd(1), which reads it; t = 0.25 gives 1.635 * 95.9, about 156.8.
  ss(6) = ((std::sin(6.283185307176609_r * t) * 0.635_r) + 1) * 95.9_r;
  dd(1) = ss(6) - (4.03_r * x1);
  dd(2) = (0.48_r * x1) - (17.87_r * x2);
  dd(3) = (4.85_r * x2) - (4.65_r * x3);
  dd(4) = (2.55_r * x1) + (6.12_r * x2);
  dd(5) = ((6.9_r * x2) + x1) + (2.7_r * x3);
}

ModelDefinition Model() {
  ModelDefinition m;
  m.programName = "eco";
  m.title = "ECO: an energy-flow model of an ecosystem, run by the VELK 5.01 simulation framework.";
  m.EventHook = Events;
  m.InitHook = InitialValues;
  m.DerivHook = Equations;
  m.cfgFileName = "ECO.CFG";
  m.reportFileName = "ECO.RPT";
  m.dataFileName = "ECO.DAT";
  return m;
}

}  // namespace eco
