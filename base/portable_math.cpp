#include "base/portable_math.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace velk {

namespace {

// log 2 in two parts: the high part has its low 21 bits zero, so k times it
// is exact for every exponent k a double has.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kSqrtHalf = 0.70710678118654752440;

// 2 / (2j + 1), j = 1 .. 12: the series of 2 atanh(s) / s beyond its 2.
constexpr std::array<double, 12> kOddCoefficients = [] {
  std::array<double, 12> r{};
  for (int j = 1; j <= 12; ++j) r[j - 1] = 2.0 / (2 * j + 1);
  return r;
}();

// 1 / n!, n = 0 .. 13: the series of exp.
constexpr std::array<double, 14> kInvFactorials = [] {
  std::array<double, 14> r{};
  double f = 1;
  for (int n = 0; n < 14; ++n) {
    if (n > 0) f *= n;
    r[n] = 1.0 / f;
  }
  return r;
}();

}  // namespace

double PortableLog(double x) {
  if (std::isnan(x) || x < 0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0) return -std::numeric_limits<double>::infinity();
  if (std::isinf(x)) return x;
  // x = (1 + f) 2^e with 1 + f in [sqrt(1/2), sqrt(2)). log(1 + f) is
  // 2 atanh s with s = f / (2 + f), |s| <= 0.172, written as f less a small
  // correction (f itself is exact) so the rounding stays in the last place:
  // log(1 + f) = f - (f^2/2 - s (f^2/2 + R)), R = 2 s^2/3 + 2 s^4/5 + ...
  int e = 0;
  double m = std::frexp(x, &e);
  if (m < kSqrtHalf) {
    m *= 2;
    --e;
  }
  const double f = m - 1;
  const double s = f / (2 + f);
  const double s2 = s * s;
  double series = 0;
  for (std::size_t j = kOddCoefficients.size(); j-- > 0;) series = series * s2 + kOddCoefficients[j];
  const double r = s2 * series;
  const double hfsq = 0.5 * f * f;
  if (e == 0) return f - (hfsq - s * (hfsq + r));
  const double k = e;
  return k * kLn2Hi - ((hfsq - (s * (hfsq + r) + k * kLn2Lo)) - f);
}

double PortableExp(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.782712893384) return std::numeric_limits<double>::infinity();
  if (x < -745.2) return 0;
  // x = k log 2 + r with |r| <= log(2)/2; e^r from 14 terms of its series.
  const double k = std::floor(x * kInvLn2 + 0.5);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;
  double p = 0;
  for (std::size_t n = kInvFactorials.size(); n-- > 0;) p = p * r + kInvFactorials[n];
  return std::ldexp(p, static_cast<int>(k));
}

double LogFactorial(long n) {
  // Small n as the sum of the logarithms, larger n from Stirling's series
  // (its first omitted term is below 1e-16 from n = 16 on).
  constexpr long kTable = 16;
  static const std::array<double, kTable> table = [] {
    std::array<double, kTable> t{};
    for (long i = 1; i < kTable; ++i) t[i] = t[i - 1] + PortableLog(static_cast<double>(i));
    return t;
  }();
  if (n < kTable) return n <= 0 ? 0.0 : table[n];
  const double x = static_cast<double>(n);
  const double r = 1 / x, r2 = r * r;
  const double series = r * (1.0 / 12 - r2 * (1.0 / 360 - r2 * (1.0 / 1260 - r2 * (1.0 / 1680 - r2 / 1188))));
  constexpr double kHalfLog2Pi = 0.91893853320467274178;
  return x * PortableLog(x) - x + 0.5 * PortableLog(x) + kHalfLog2Pi + series;
}

}  // namespace velk
