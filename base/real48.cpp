/*
 * Converts doubles to and from six bytes: the exponent, then 40 bits, lowest byte first, with the
 * sign above the fraction.
 */
#include "base/real48.hpp"

namespace velk {

Real48Bytes EncodeReal48(double x) {
  Real48Bytes out{};
  const double r = Round48(x);
  if (r != r || r == 0.0) return out;  // NaN and zero: six zero bytes
  const std::uint64_t b = std::bit_cast<std::uint64_t>(r);
  const int exp = static_cast<int>((b >> 52) & 0x7FF) - 1023;
  const std::uint64_t frac = (b >> real48_detail::kDropBits) & ((std::uint64_t(1) << 39) - 1);
  const std::uint64_t low40 = frac | ((b >> 63) << 39);
  // Round48 keeps exp in -128..126, so this byte is 1..255 and never the 0 that marks zero; 1.0
  // gives 129.
  out[0] = static_cast<std::uint8_t>(exp + 129);
  for (int i = 0; i < 5; ++i) out[1 + i] = static_cast<std::uint8_t>(low40 >> (8 * i));
  return out;
}

double DecodeReal48(const std::uint8_t* bytes) {
  if (bytes[0] == 0) return 0.0;
  std::uint64_t low40 = 0;
  for (int i = 0; i < 5; ++i) low40 |= std::uint64_t(bytes[1 + i]) << (8 * i);
  const std::uint64_t sign = (low40 >> 39) & 1;
  const std::uint64_t frac = low40 & ((std::uint64_t(1) << 39) - 1);
  // Bytes 1..255 give 895..1149, always the exponent of a normal double.
  const std::uint64_t exp = std::uint64_t(int(bytes[0]) - 129 + 1023);
  return std::bit_cast<double>((sign << 63) | (exp << 52) | (frac << real48_detail::kDropBits));
}

}  // namespace velk
