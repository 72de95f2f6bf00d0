// The 6-byte real: exponent byte biased by 129, a 39-bit fraction and a sign
// bit. Every real of SimCommon holds a value that is exactly representable in
// this format; arithmetic runs in doubles and a store rounds to the nearest
// 6-byte real.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace velk {

using Real48Bytes = std::array<std::uint8_t, 6>;

namespace real48_detail {
constexpr std::uint64_t kSignMask = 0x8000000000000000ull;
constexpr std::uint64_t kDropBits = 13;  // 52-bit double fraction -> 39 bits
// 2^-128: the smallest non-zero magnitude.
constexpr std::uint64_t kMinBits = std::uint64_t(1023 - 128) << 52;
// (2 - 2^-39) * 2^126: the largest magnitude.
constexpr std::uint64_t kMaxBits = (std::uint64_t(1023 + 126) << 52) | (((std::uint64_t(1) << 39) - 1) << kDropBits);
constexpr std::uint64_t kExpAllOnes = std::uint64_t(0x7FF) << 52;
}  // namespace real48_detail

// Rounds a double to the nearest 6-byte real (halves away from zero).
// Magnitudes below 2^-128 give 0; magnitudes at or above 2^127 (and
// infinities) are clamped to the largest value of the format. A NaN stays a
// NaN (it encodes as zero).
//
// Round48Lanes gives the same value as Round48 for every double. It is the
// form for loops of stores (the integrator's stages, a model's equations,
// every store to a Real): written without
// branches and with its tests as compares of doubles, so that such a loop
// vectorises even with SSE2, which has 64-bit adds and masks but no 64-bit
// integer compares.
constexpr double Round48Lanes(double x) {
  using namespace real48_detail;
  // The rounding adds half a unit of the last kept bit to the bit pattern
  // and drops the bits below: the sign bit is left alone, and
  // a carry out of the fraction moves the exponent up, as it should. Since
  // non-negative doubles are ordered as their bit patterns, each compare of
  // the magnitude below decides what an integer compare of it would.
  const std::uint64_t b = std::bit_cast<std::uint64_t>(x);
  const double m = std::bit_cast<double>(b & ~kSignMask);
  double r = std::bit_cast<double>((b + (std::uint64_t(1) << (kDropBits - 1))) & ~((std::uint64_t(1) << kDropBits) - 1));
  // From the magnitude that rounds up to 2^127 on, the largest value.
  r = m < std::bit_cast<double>(kMaxBits + (std::uint64_t(1) << (kDropBits - 1)))
          ? r
          : std::bit_cast<double>((b & kSignMask) | kMaxBits);
  r = m < std::bit_cast<double>(kMinBits) ? 0.0 : r;  // a positive zero
  return x != x ? x : r;  // a NaN, its sign and payload kept
}

// A single rounding outside any loop (an event time, a step's end): a
// magnitude in the format's range (nearly every one) is rounded in one test
// of its bit pattern; the rest take the full form.
constexpr double Round48(double x) {
  using namespace real48_detail;
  constexpr std::uint64_t kHalf = std::uint64_t(1) << (kDropBits - 1);
  const std::uint64_t b = std::bit_cast<std::uint64_t>(x);
  if ((b & ~kSignMask) - kMinBits < (kMaxBits + kHalf) - kMinBits)
    return std::bit_cast<double>((b + kHalf) & ~((std::uint64_t(1) << kDropBits) - 1));
  return Round48Lanes(x);
}

// The largest magnitude a 6-byte real can hold.
inline constexpr double kReal48Max = std::bit_cast<double>(real48_detail::kMaxBits);

// Encodes x (rounded first) into its six bytes, in file order.
Real48Bytes EncodeReal48(double x);
// Decodes six bytes; an exponent byte of 0 reads as zero.
double DecodeReal48(const std::uint8_t* bytes);
inline double DecodeReal48(const Real48Bytes& b) { return DecodeReal48(b.data()); }

// A real field of SimCommon: a double that only ever holds 6-byte-real values.
class Real {
 public:
  constexpr Real() = default;
  // A store may stand in a model's loop over its equations, which is to
  // vectorise: it takes the branchless form.
  constexpr Real(double x) : v_(Round48Lanes(x)) {}  // NOLINT: implicit by design
  constexpr Real& operator=(double x) {
    v_ = Round48Lanes(x);
    return *this;
  }
  constexpr operator double() const { return v_; }  // NOLINT
  constexpr double value() const { return v_; }
  // The stored double itself, for bulk stores of values already exact
  // (such as zero).
  double& value_ref() { return v_; }
  constexpr Real& operator+=(double x) { return *this = v_ + x; }
  constexpr Real& operator-=(double x) { return *this = v_ - x; }
  constexpr Real& operator*=(double x) { return *this = v_ * x; }
  constexpr Real& operator/=(double x) { return *this = v_ / x; }

 private:
  double v_ = 0.0;
};

// A decimal constant meaning its nearest 6-byte real: 4.03_r.
constexpr double operator""_r(long double x) { return Round48(static_cast<double>(x)); }
constexpr double operator""_r(unsigned long long x) { return Round48(static_cast<double>(x)); }

}  // namespace velk
