// State a model's objects keep between events (a resource's queue and the
// units in use, the processes waiting, a named parameter's value) and that a
// run's initialisation puts back as at a run's start. Each such object enters
// a registry as it is made and leaves it as it goes, as the statistics do, so
// that no run can start with what an earlier one left behind.
#pragma once

namespace velk {

class RunState {
 public:
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // Back to the state of a fresh run. Called by each run's initialisation,
  // after the calendar has been emptied and SimCommon's run fields set, and
  // before the statistics restart and the model's InitHook runs.
  virtual void RestartRun() = 0;

 protected:
  RunState();
  virtual ~RunState();
};

// Restarts every registered RunState, in the order they were made.
void RestartRunStates();

}  // namespace velk
