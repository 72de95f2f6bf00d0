/*
 * Joins a set's mean and spread to its Student-t half-width, keeping the quantiles by set size for
 * reuse.
 */
#include "results/replication_summary.hpp"

#include <cmath>

#include "results/spread.hpp"
#include "results/student_t.hpp"

namespace velk {

double StudentQuantiles::For(std::size_t n) {
  if (n >= quantiles_.size()) quantiles_.resize(n + 1, NAN);
  if (std::isnan(quantiles_[n])) quantiles_[n] = StudentQuantile(static_cast<double>(n - 1), level_);
  return quantiles_[n];
}

Summary Summarise(const std::vector<double>& values, StudentQuantiles& t) {
  const Spread spread = MeanAndSpread(values);
  Summary s{spread.n, spread.mean, spread.sd, std::nullopt, spread.min, spread.max};
  // HalfWidth checks n itself, but t.For runs before it, so this guard is what keeps For's n at 2
  // or more.
  if (spread.n >= 2) s.half = HalfWidth(spread, t.For(spread.n));
  return s;
}

Summary Summarise(const std::vector<double>& values, double level) {
  StudentQuantiles t(level);
  return Summarise(values, t);
}

}  // namespace velk
