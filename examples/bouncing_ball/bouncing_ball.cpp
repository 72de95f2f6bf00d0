// BALL: a ball dropped from a height, bouncing on the floor. A continuous
// model with a state event, meant as a template for models of your own.
//
// Equations (NumDD = 2, no state equations):
//   SS(1) the height above the floor (m), SS(2) the velocity (m/s, up is +);
//   DD(1) = SS(2), DD(2) = -g.
// The ball starts at rest at a height of 10 m.
//
// State event 1, BOUNCE: SS(1) falling through the constant 0. The run
// halves its step until the height lands in the band [-1.0E-6, 0] below the
// floor, commits that step, writes the release line
//   " THRESHOLD CROSSED, S.EVENT TYPE(  1) RELEASED AT ..."
// and calls the event routine with the code 1, which reverses the velocity
// and takes a fifth of it away (restitution 0.8). The next step starts from
// the velocity the routine left, with the equations evaluated anew.
//
// Each flight is 0.8 times as long as the one before, so the bounces would
// crowd together at 9 times the time of the first fall (12.9 s); the run
// stops at 10 s, after 7 bounces. XX(1) counts them.
#include <cstdint>

#include "velk.hpp"

namespace {

using namespace velk;

constexpr std::int16_t kBounce = 1;   // the state event's code
constexpr int kHeight = 1, kVelocity = 2;  // in SS and DD
constexpr int kBounces = 1;                // in XX

constexpr double kGravity = 9.81_r;      // m/s^2
constexpr double kDropHeight = 10.0_r;   // m
constexpr double kRestitution = 0.8_r;   // the share of the speed a bounce keeps

// After each run initialisation: the equations, the times, the state event
// and the recorded columns.
void InitialValues() {
  SimCommon& s = Sim;
  s.ProjectTitle = "BOUNCING BALL";
  s.NumDD = 2;
  SS(kHeight) = kDropHeight;
  SS(kVelocity) = 0;
  s.EndTime = 10;
  s.MaxStep = 0.05_r;
  s.MinStep = 0.0001_r;
  s.RecordDelta = 0.1_r;

  s.NumStateEvents = 1;
  StateEventSpec& bounce = s.StateEvents(1);
  bounce.EventCode = kBounce;
  bounce.VarKind = VarKind::SS;  // watch SS(1), the height
  bounce.VarIndex = kHeight;
  bounce.Direction = Direction::Falling;
  bounce.ThresholdKind = ThresholdKind::Constant;  // against a fixed value ...
  bounce.SetThresholdValue(0);                     // ... the floor
  bounce.Tolerance = 1.0E-6_r;  // the band below the floor a crossing must land in (0 means 1.0E-6 too)

  s.NumRecorded = 3;  // the time, the height and the velocity
  s.RecordedVars(2).VarKind = VarKind::SS;
  s.RecordedVars(2).VarIndex = kHeight;
  s.RecordedVars(2).Title = "Height";
  s.RecordedVars(3).VarKind = VarKind::SS;
  s.RecordedVars(3).VarIndex = kVelocity;
  s.RecordedVars(3).Title = "Velocity";
}

void Equations() {
  DD(kHeight) = SS(kVelocity);
  DD(kVelocity) = -kGravity;
}

// Called with the state event's EventCode when it is released. The routine
// may change SS (and XX, the calendar, any field of Sim).
void Events(std::int16_t code) {
  if (code != kBounce) return;
  SS(kVelocity) = -kRestitution * SS(kVelocity);
  XX(kBounces) += 1;
}

// The model's line after the summary report.
void Results() {
  ReportFile << kEol << Blanks(10) << "BOUNCES " << Int(long(XX(kBounces)), 5) << kEol;
}

}  // namespace

int main(int argc, char** argv) {
  ModelDefinition m;
  m.programName = "bouncing_ball";
  m.title = "BALL: a bouncing ball, run by the VELK 5.01 simulation framework.";
  m.InitHook = InitialValues;
  m.DerivHook = Equations;
  m.EventHook = Events;
  m.SummaryHook = Results;
  m.cfgFileName = "BALL.CFG";
  m.reportFileName = "BALL.RPT";
  m.dataFileName = "BALL.DAT";
  return RunProgram(argc, argv, m);
}
