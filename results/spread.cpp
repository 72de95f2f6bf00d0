#include "results/spread.hpp"

#include <algorithm>
#include <cmath>

namespace velk {

namespace {

std::optional<double> Finite(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// A sum with the error of each addition carried along (Neumaier's), so that
// the order of the values hardly matters.
class Sum {
 public:
  void Add(double x) {
    const double t = sum_ + x;
    carry_ += std::fabs(sum_) >= std::fabs(x) ? (sum_ - t) + x : (x - t) + sum_;
    sum_ = t;
  }
  double Value() const { return sum_ + carry_; }

 private:
  double sum_ = 0, carry_ = 0;
};

}  // namespace

Spread MeanAndSpread(std::span<const double> values) {
  Spread s;
  s.n = values.size();
  if (values.empty()) return s;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  s.min = *low;
  s.max = *high;
  // The values are taken scaled by a power of two that brings the largest
  // to at most 1 in magnitude (exactly, but for values so small beside it
  // that they fall below the doubles), as distances from the first of them:
  // no sum or square overflows, and values far from 0 with a small spread
  // keep their digits. Equal values are all at distance 0, so their mean is
  // the first value again and their spread 0.
  int e = 0;
  if (const double big = std::max(std::fabs(*low), std::fabs(*high)); big > 0) std::frexp(big, &e);
  const double origin = std::ldexp(values[0], -e);
  const auto distance = [&](double x) { return std::ldexp(x, -e) - origin; };
  Sum sum;
  for (const double x : values) sum.Add(distance(x));
  const double n = static_cast<double>(values.size());
  const double centre = sum.Value() / n;
  // A mean the roundings put outside the values is brought back to them.
  s.mean = std::clamp(std::ldexp(origin + centre, e), *low, *high);
  if (values.size() < 2) return s;
  // Two passes: the squared deviations from the mean, less the square of
  // their sum, which takes out the error of the mean itself.
  Sum squares, deviations;
  for (const double x : values) {
    const double d = distance(x) - centre;
    squares.Add(d * d);
    deviations.Add(d);
  }
  const double m2 = std::max(0.0, squares.Value() - deviations.Value() * deviations.Value() / n);
  s.sd = Finite(std::ldexp(std::sqrt(m2 / (n - 1)), e));
  return s;
}

std::optional<double> HalfWidth(const Spread& s, double quantile) {
  if (!s.sd || s.n < 2) return std::nullopt;
  return Finite(quantile * (*s.sd / std::sqrt(static_cast<double>(s.n))));
}

}  // namespace velk
