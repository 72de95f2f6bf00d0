// A 6-byte real kept in its 48 bits: the sign, an exponent byte biased by
// 129 and the 39-bit fraction, as a double rounded to a 6-byte real has
// them. Zero has the exponent byte 0; a NaN (which only a value set by hand
// can be) is kept as a NaN of its sign. The calendar's entries hold their
// times this way, in three 16-bit words, so that an entry needs no 8-byte
// alignment.
#pragma once

#include <bit>
#include <cstdint>

#include "base/real48.hpp"

namespace velk {

namespace packed_real {

constexpr std::uint64_t kFracBits = 39;
constexpr std::uint64_t kFracMask = (std::uint64_t(1) << kFracBits) - 1;
constexpr std::uint64_t kSign48 = std::uint64_t(1) << 47;
// Exponent byte 0 with a fraction: a NaN (zero has no fraction bits).
constexpr std::uint64_t kNaN48 = 1;

// The 48 bits of a double that is a 6-byte real already.
constexpr std::uint64_t Pack(double r) {
  const std::uint64_t b = std::bit_cast<std::uint64_t>(r);
  const std::uint64_t sign = (b >> 63) << 47;
  const std::uint64_t e = (b >> 52) & 0x7FF;
  if (e == 0) return 0;  // only zero: a 6-byte real has no smaller values
  if (e == 0x7FF) return sign | kNaN48;  // Round48 leaves no infinity
  return sign | ((e - (1023 - 129)) << kFracBits) | ((b >> 13) & kFracMask);
}

constexpr double Unpack(std::uint64_t p) {
  const std::uint64_t sign = (p & kSign48) << 16;
  const std::uint64_t e = (p >> kFracBits) & 0xFF;
  if (e == 0) {
    if ((p & kFracMask) == 0) return 0.0;
    return std::bit_cast<double>(sign | (std::uint64_t(0x7FF) << 52) | (std::uint64_t(1) << 51));
  }
  return std::bit_cast<double>(sign | ((e + (1023 - 129)) << 52) | ((p & kFracMask) << 13));
}

// Pack and Unpack for a value that is a 6-byte real already and not a NaN,
// as the two attribute values an entry keeps itself are: a zero is the only
// value with exponent byte 0, and there is no NaN to tell apart, so both
// come down to a shift of the exponent and the fraction and one select.
constexpr std::uint64_t PackNumber(double r) {
  const std::uint64_t b = std::bit_cast<std::uint64_t>(r);
  const std::uint64_t e = (b >> 52) & 0x7FF;
  const std::uint64_t p = ((b >> 63) << 47) | ((e - (1023 - 129)) << kFracBits) | ((b >> 13) & kFracMask);
  return e != 0 ? p : 0;
}

constexpr double UnpackNumber(std::uint64_t p) {
  const std::uint64_t e = (p >> kFracBits) & 0xFF;
  const std::uint64_t b = ((p & kSign48) << 16) | ((e + (1023 - 129)) << 52) | ((p & kFracMask) << 13);
  return std::bit_cast<double>(e != 0 ? b : 0);
}

}  // namespace packed_real

class PackedReal {
 public:
  constexpr PackedReal() = default;
  constexpr PackedReal(double x) { Set(packed_real::Pack(Round48(x))); }  // NOLINT: implicit by design
  constexpr PackedReal& operator=(double x) {
    Set(packed_real::Pack(Round48(x)));
    return *this;
  }
  constexpr operator double() const { return packed_real::Unpack(Bits()); }  // NOLINT
  constexpr double value() const { return packed_real::Unpack(Bits()); }

  constexpr std::uint64_t Bits() const {
    return std::uint64_t(w_[0]) | (std::uint64_t(w_[1]) << 16) | (std::uint64_t(w_[2]) << 32);
  }
  constexpr void Set(std::uint64_t p) {
    w_[0] = static_cast<std::uint16_t>(p);
    w_[1] = static_cast<std::uint16_t>(p >> 16);
    w_[2] = static_cast<std::uint16_t>(p >> 32);
  }

 private:
  std::uint16_t w_[3] = {0, 0, 0};
};

}  // namespace velk
