// The problems of detest_problems.hpp run to t = 20 by the framework (as a
// model program runs, in batch mode) and by Odeint's controlled steppers,
// each run giving its evaluations of the equations and its error at the
// end; and the comparison of two such sets of runs at equal error.
#pragma once

#include <string>
#include <vector>

#include "detest_problems.hpp"

namespace velk_bench::detest {

struct Point {
  double tolerance = 0;
  double error = 0;        // the largest of the components' errors at t = 20
  long evaluations = 0;    // of the equations, the first one included
};

enum class Method { Velk, Dopri5, CashKarp54 };
const char* MethodName(Method m);

// One run at RelError = AbsError = tolerance. The framework's runs take
// place in `folder` (it writes its report and data files there).
Point Run(Method m, const Problem& p, double tolerance, const std::string& folder);

// Runs at each tolerance.
std::vector<Point> Runs(Method m, const Problem& p, const std::vector<double>& tolerances, const std::string& folder);

// 10^-3, 10^-3.5, ..., 10^-9.
std::vector<double> Tolerances();

// The evaluations of `a` over those of `b` at equal error: log(evaluations)
// interpolated linearly in log(error) for each, the ratio taken at nine
// error levels spread evenly (in the log) over the range both sets reach
// below an error of 1e-3, and their geometric mean. 0 when the ranges do
// not overlap.
double RatioAtEqualError(const std::vector<Point>& a, const std::vector<Point>& b);

// The slope of log(error) against log(tolerance), by least squares.
double Slope(const std::vector<Point>& runs);

}  // namespace velk_bench::detest
