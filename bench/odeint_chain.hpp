// Odeint's controlled Cash-Karp 5(4) stepper on the chain of lags of the
// integrator benchmark, built twice: for the baseline x86-64 instruction set
// and for x86-64-v3 (without fused multiply-adds), as the framework builds
// its loops. Each build lives in a file of its own compiled with that
// instruction set, and everything it instantiates is local to that file (the
// state's allocator is a type of the file), so that neither build's code is
// picked for the other at link time. The benchmark takes the build the
// framework's loops take.
#pragma once

namespace velk_bench {

struct OdeintChainSetUp {
  int n;
  double input, tau, absError, relError;
  double (*initial)(int i);  // the state of lag i = 1..n at the start
};

class OdeintChain {
 public:
  virtual ~OdeintChain() = default;
  // One try_step of the given step size from the current state; whether
  // Odeint accepted it (the state then moves on).
  virtual bool TryStep(double dt) = 0;
  virtual const double* State() const = 0;
};

OdeintChain* MakeOdeintChainBaseline(const OdeintChainSetUp& setUp);
// Null when the wide build does not exist.
OdeintChain* MakeOdeintChainWide(const OdeintChainSetUp& setUp);

}  // namespace velk_bench
