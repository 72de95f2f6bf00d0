// The variable-step Runge-Kutta-Fehlberg 4(5) integrator.
#pragma once

namespace velk {

// How a call of INTEGRATE ended. Accepted: the error test passed and
// NextStep holds the proposal for the next step. Untested: StepSize was below
// MinStep, so the step was taken without an error test. ErrorExceeded: the
// test failed at MinStep and the step was taken all the same. NextStep is
// left as it was in the last two cases, or as the last retry set it.
enum class StepOutcome { Accepted, Untested, ErrorExceeded };

// Is told how a call ends as soon as the attempts have decided it, before
// the closing evaluation of the equations at the end of the step: TNOW is
// still the time of the last stage (t0 + H/2), and whatever the observer
// writes comes before what the model may write in that evaluation.
class StepObserver {
 public:
  virtual void Decided(StepOutcome outcome) = 0;

 protected:
  ~StepObserver() = default;
};

// Advances SS(1..NumDD) by one step of StepSize from LastTime, PrevSS and
// PrevDD; see integrator.cpp for the rules of acceptance and step proposal.
StepOutcome INTEGRATE(StepObserver* observer = nullptr);

}  // namespace velk
