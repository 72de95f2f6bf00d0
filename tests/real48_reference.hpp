// The 6-byte real worked out from its definition, for the tests: the value
// of an image and the image of a value. The value is
// (-1)^s * 2^(e-129) * (1 + f/2^39) with e in byte 0, f in bytes 1..5 from
// the least significant byte and s in bit 7 of byte 5; an exponent byte of 0
// is zero, written as six zero bytes. Kept apart from the framework's own
// conversions, which the tests check against it.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/real48.hpp"

namespace velk::real48_reference {

inline double ValueOf(const Real48Bytes& b) {
  if (b[0] == 0) return 0.0;
  std::uint64_t f = 0;
  for (int i = 0; i < 5; ++i) f |= std::uint64_t(b[1 + i]) << (8 * i);
  const bool negative = (f >> 39) & 1;
  f &= (std::uint64_t(1) << 39) - 1;
  const double mag = std::ldexp(static_cast<double>((std::uint64_t(1) << 39) | f), int(b[0]) - 129 - 39);
  return negative ? -mag : mag;
}

// For values within the range, to the nearest 40-bit value.
inline Real48Bytes ImageOf(double x) {
  Real48Bytes b{};
  if (x == 0) return b;
  int ex = 0;
  const double fr = std::frexp(std::fabs(x), &ex);  // |x| = fr * 2^ex, 0.5 <= fr < 1
  int e = ex + 128;                                 // |x| = 2fr * 2^(e-129)
  auto f = static_cast<std::uint64_t>(std::llround(std::ldexp(2 * fr - 1, 39)));
  if (f == (std::uint64_t(1) << 39)) f = 0, ++e;
  b[0] = static_cast<std::uint8_t>(e);
  for (int k = 0; k < 5; ++k) b[1 + k] = static_cast<std::uint8_t>(f >> (8 * k));
  if (x < 0) b[5] |= 0x80;
  return b;
}

}  // namespace velk::real48_reference
