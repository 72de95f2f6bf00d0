// The mean and the spread of a set of figures (the run means of a group of
// replications, the values of runs at one time, the differences of pairs),
// worked out one way for every tool, so that velk-stats and eco-plot agree
// to the last digit on the same values.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace velk {

struct Spread {
  std::size_t n = 0;
  std::optional<double> mean;      // none when n is 0
  std::optional<double> sd;        // the sample standard deviation (n - 1); none when n < 2
  std::optional<double> min, max;  // none when n is 0
};

// The mean, the sample standard deviation, the least and the greatest of
// values (all finite). Equal values give their value and an sd of 0
// exactly, and the mean lies between the least and the greatest value. No
// figure overflows on the way: a figure beyond the range of a double (an
// sd of values near both ends of it) is none.
Spread MeanAndSpread(std::span<const double> values);

// The half-width of the two-sided confidence interval of the mean,
// quantile * sd / sqrt(n), with the Student-t quantile of the interval's
// level at n - 1 degrees of freedom (results/student_t.hpp); none where the
// spread has no sd or the half-width is beyond a double.
std::optional<double> HalfWidth(const Spread& s, double quantile);

}  // namespace velk
