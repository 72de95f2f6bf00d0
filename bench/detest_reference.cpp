// velk_detest_reference: the values at t = 20 of the problems of
// detest_problems.hpp, by Odeint's controlled runge_kutta_fehlberg78 in
// long double at absolute and relative tolerance 1e-16 (the values pasted
// into detest_problems.hpp and tests/detest_test.cpp were printed by it).
// For the problems with a closed form it prints the largest difference
// from it as well, and for all of them the largest difference from a run at
// 1e-18, which shows how far the printed digits can be trusted. (At 1e-13
// the values were up to 2e-11 off the closed forms: as far off as the
// 6-byte store's floor, too far for a reference.)
#include <boost/numeric/odeint.hpp>

#include <vector>
#include <cmath>
#include <cstdio>

#include "detest_problems.hpp"

namespace {

using namespace velk_bench::detest;
namespace odeint = boost::numeric::odeint;
using State = std::vector<long double>;

State Solve(const Problem& p, long double tol) {
  State y(static_cast<std::size_t>(p.n));
  Initial(p, y.data());
  auto f = [&p](const State& x, State& dx, long double t) { Derivative(p, t, x.data(), dx.data()); };
  auto stepper = odeint::make_controlled(tol, tol, odeint::runge_kutta_fehlberg78<State, long double>());
  odeint::integrate_adaptive(stepper, f, y, 0.0L, static_cast<long double>(kEndTime), 1.0E-3L);
  return y;
}

}  // namespace

int main() {
  for (const Problem& p : AllProblems()) {
    const State y = Solve(p, 1.0E-16L);
    const State fine = Solve(p, 1.0E-18L);
    long double exact[kMaxSize];
    const bool closed = ClosedForm(p, kEndTime, exact);
    long double toFine = 0, toExact = 0;
    for (int i = 0; i < p.n; ++i) {
      toFine = std::fmax(toFine, std::fabs(y[i] - fine[i]));
      if (closed) toExact = std::fmax(toExact, std::fabs(y[i] - exact[i]));
    }
    std::printf("%s:", p.name);
    for (int i = 0; i < p.n; ++i) std::printf(" %.17Lg", y[i]);
    std::printf("\n    difference from 1e-18: %.2Lg", toFine);
    if (closed) std::printf(", from the closed form: %.2Lg", toExact);
    std::printf("\n");
  }
  return 0;
}
