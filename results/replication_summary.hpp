// The summary of a set of replications (the run means of a group, the
// values of runs at one time, the differences of pairs): their mean and
// spread (results/spread.hpp) and the half-width of the Student-t
// confidence interval of the mean (results/student_t.hpp), as velk-stats
// tables it and eco-plot draws it.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace velk {

struct Summary {
  std::size_t n = 0;           // the values
  std::optional<double> mean;  // none when n is 0
  std::optional<double> sd;    // the sample standard deviation; none when n < 2
  std::optional<double> half;  // the half-width of the interval; none when n < 2
  std::optional<double> min, max;
};

// The Student-t quantiles of the two-sided confidence interval of a mean of
// n values at one level (n - 1 degrees of freedom), each worked out once:
// a plot summarises many sets of the same few sizes.
class StudentQuantiles {
 public:
  explicit StudentQuantiles(double level) : level_(level) {}
  // The quantile for a mean of n values (n >= 2).
  double For(std::size_t n);

 private:
  double level_;
  std::vector<double> quantiles_;  // by n; NaN where not yet worked out
};

// The mean, sample standard deviation, min and max of `values`, and the
// half-width t * sd / sqrt(n) of the two-sided Student-t confidence
// interval at `level` (0 < level < 1) with n - 1 degrees of freedom. A
// figure beyond the range of a double is none.
Summary Summarise(const std::vector<double>& values, double level);
// The same with the quantiles taken from `t`.
Summary Summarise(const std::vector<double>& values, StudentQuantiles& t);

}  // namespace velk
