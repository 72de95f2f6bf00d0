// The body of both builds of odeint_chain.hpp; a file includes it after
// defining VELK_ODEINT_CHAIN_MAKER, the name of its factory.
#pragma once

#include <boost/numeric/odeint.hpp>

#include <cstddef>
#include <memory>
#include <vector>

#include "odeint_chain.hpp"

namespace velk_bench {

namespace {

// An allocator of this file alone: the state type, and so every function
// Odeint instantiates for it, is local to this file.
template <class T>
struct LocalAllocator : std::allocator<T> {
  LocalAllocator() = default;
  template <class U>
  LocalAllocator(const LocalAllocator<U>&) {}  // NOLINT: rebinding
};

using OdeState = std::vector<double, LocalAllocator<double>>;

struct Chain {
  double input, tau;
  void operator()(const OdeState& x, OdeState& dxdt, double) const {
    const std::size_t n = x.size();
    dxdt[0] = (input - x[0]) / tau;
    for (std::size_t i = 1; i < n; ++i) dxdt[i] = (x[i - 1] - x[i]) / tau;
  }
};

namespace odeint = boost::numeric::odeint;
using Stepper = odeint::controlled_runge_kutta<odeint::runge_kutta_cash_karp54<OdeState>>;

class Impl final : public OdeintChain {
 public:
  explicit Impl(const OdeintChainSetUp& u)
      : stepper_(odeint::make_controlled(u.absError, u.relError, odeint::runge_kutta_cash_karp54<OdeState>())),
        system_{u.input, u.tau},
        x_(static_cast<std::size_t>(u.n)) {
    for (int i = 0; i < u.n; ++i) x_[static_cast<std::size_t>(i)] = u.initial(i + 1);
  }
  bool TryStep(double dt) override { return stepper_.try_step(system_, x_, t_, dt) == odeint::success; }
  const double* State() const override { return x_.data(); }

 private:
  Stepper stepper_;
  Chain system_;
  OdeState x_;
  double t_ = 0;
};

}  // namespace

OdeintChain* VELK_ODEINT_CHAIN_MAKER(const OdeintChainSetUp& setUp) { return new Impl(setUp); }

}  // namespace velk_bench
