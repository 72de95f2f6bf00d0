// The fixed-point writer against a reference that rounds the exact decimal
// expansion half up, over many 6-byte reals of every size the fast path
// takes (below 10^(11-d), where every decimal written is significant).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "base/real48.hpp"
#include "base/text_format.hpp"

namespace {

std::string Reference(double x, int d) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%.120f", std::fabs(x));  // exact for these magnitudes
  std::string s = buf;
  const auto point = s.find('.');
  std::string digits = s.substr(0, point) + s.substr(point + 1, d);
  const bool up = s[point + 1 + d] >= '5';
  if (up) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i];
  }
  std::string intPart = digits.substr(0, digits.size() - d);
  while (intPart.size() > 1 && intPart[0] == '0') intPart.erase(0, 1);
  std::string out = (std::signbit(x) && x != 0 ? "-" : "") + intPart;
  if (d > 0) out += "." + digits.substr(digits.size() - d);
  return out;
}

TEST(FixedWriter, AgreesWithExactHalfUpRounding) {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> mant(1.0, 2.0);
  for (int d = 0; d <= 11; ++d) {
    for (int k = 0; k < 3000; ++k) {
      const int e = static_cast<int>(rng() % 70) - 40;
      double x = velk::Round48(std::ldexp(mant(rng), e) * ((rng() & 1) ? -1 : 1));
      if (std::fabs(x) >= std::pow(10.0, 11 - d)) continue;
      ASSERT_EQ(velk::Fix(x, 0, d), Reference(x, d)) << "x=" << x << " d=" << d;
    }
  }
  // Exact halves at the last decimal round away from zero.
  EXPECT_EQ(velk::Fix(0.5, 0, 0), "1");
  EXPECT_EQ(velk::Fix(-2.5, 0, 0), "-3");
  EXPECT_EQ(velk::Fix(0.125, 0, 2), "0.13");
  EXPECT_EQ(velk::Fix(1.0 / 1024, 0, 10), "0.0009765625");
}

}  // namespace
