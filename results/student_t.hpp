// The Student-t quantile of a two-sided confidence interval of a mean, as
// velk-stats and eco-plot's bands take it (Boost.Math's students_t).
#pragma once

namespace velk {

// The upper (1 - level) / 2 point of Student's t distribution with `freedom`
// degrees of freedom (freedom >= 1, 0 < level < 1): a confidence interval's
// half-width at `level` is this times sd / sqrt(n), with n - 1 degrees
// (HalfWidth in results/spread.hpp).
double StudentQuantile(double freedom, double level);

}  // namespace velk
