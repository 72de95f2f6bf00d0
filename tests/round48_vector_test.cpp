// Rounding to the 6-byte real, written with compares of doubles so that
// loops of stores vectorise, against the rounding on integer bit patterns it
// replaced: the same bits for every input, in a single call and in loops
// built for either instruction set.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/loop_build.hpp"
#include "base/real48.hpp"

namespace velk {
namespace {

// The reference: the rounding on the integer bit pattern.
constexpr std::uint64_t Reference(double x) {
  using namespace real48_detail;
  const std::uint64_t b = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t mag = b & ~kSignMask;
  std::uint64_t r = (mag + (std::uint64_t(1) << (kDropBits - 1))) & ~((std::uint64_t(1) << kDropBits) - 1);
  r = r > kMaxBits ? kMaxBits : r;
  r = mag < kMinBits ? 0 : r;
  r = mag > kExpAllOnes ? mag : r;
  const std::uint64_t sign = r == 0 ? 0 : (b & kSignMask);
  return sign | r;
}

constexpr std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }
constexpr double Double(std::uint64_t b) { return std::bit_cast<double>(b); }

// Constant evaluation (the _r literals) takes the same path.
static_assert(Bits(Round48(0.05)) == Reference(0.05));
static_assert(Bits(Round48(-1.0E20)) == Reference(-1.0E20));
static_assert(Bits(Round48(Double(0x7FF0000000000000))) == Reference(Double(0x7FF0000000000000)));
static_assert(Bits(Round48(Double(0x3810000000000000 - 1))) == Reference(Double(0x3810000000000000 - 1)));

// Loops of stores, as the integrator's are: one built for the baseline
// instruction set, one for the wide one (this file is built with -O3 so that
// both vectorise).
[[gnu::noinline]] void RoundAllBaseline(const double* in, double* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = Round48(in[i]);
}
#if VELK_WIDE_LOOPS
[[gnu::noinline, VELK_WIDE_TARGET]] void RoundAllWide(const double* in, double* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = Round48(in[i]);
}
#endif

using RoundAll = void (*)(const double*, double*, std::size_t);

std::vector<RoundAll> Loops() {
  std::vector<RoundAll> loops{RoundAllBaseline};
#if VELK_WIDE_LOOPS
  if (WideLoopsAvailable()) loops.push_back(RoundAllWide);
#endif
  return loops;
}

// Checks every pattern one call at a time and through every loop; reports
// the first few differences.
void ExpectSameAsReference(const std::vector<std::uint64_t>& patterns) {
  std::vector<double> in(patterns.size()), out(patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) in[i] = Double(patterns[i]);
  int failures = 0;
  auto check = [&](const char* route, std::size_t i, double got) {
    const std::uint64_t want = Reference(in[i]);
    if (Bits(got) == want || ++failures > 10) return;
    char text[160];
    std::snprintf(text, sizeof text, "%s: input %016llx gives %016llx, reference %016llx", route,
                  static_cast<unsigned long long>(patterns[i]), static_cast<unsigned long long>(Bits(got)),
                  static_cast<unsigned long long>(want));
    ADD_FAILURE() << text;
  };
  for (std::size_t i = 0; i < in.size(); ++i) check("single call", i, Round48(in[i]));
  const std::vector<RoundAll> loops = Loops();
  for (std::size_t k = 0; k < loops.size(); ++k) {
    loops[k](in.data(), out.data(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) check(k == 0 ? "baseline loop" : "wide loop", i, out[i]);
  }
  EXPECT_EQ(failures, 0);
}

constexpr std::uint64_t kSign = 0x8000000000000000ull;

std::vector<std::uint64_t> WithBothSigns(std::vector<std::uint64_t> v) {
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) v.push_back(v[i] ^ kSign);
  return v;
}

TEST(Round48Vector, SpecialValues) {
  using namespace real48_detail;
  ExpectSameAsReference(WithBothSigns({
      0,                                   // zero
      1, 0x000FFFFFFFFFFFFF,               // the subnormals' ends
      0x0010000000000000,                  // the smallest normal double
      kMinBits - 1, kMinBits, kMinBits + 1, kMinBits + 0x1000, kMinBits + 0x1FFF,  // 2^-128
      kMaxBits - 1, kMaxBits, kMaxBits + 0x0FFF, kMaxBits + 0x1000, kMaxBits + 0x1FFF,  // the largest
      std::uint64_t(1023 + 127) << 52,     // 2^127
      0x7FEFFFFFFFFFFFFF,                  // the largest double
      kExpAllOnes,                         // infinity
      kExpAllOnes | 1, 0x7FF4000000000000, // signalling NaNs
      0x7FF8000000000000, 0x7FF8000000001000, 0x7FFFFFFFFFFFF000, 0x7FFFFFFFFFFFFFFF,  // quiet NaNs
  }));
}

// Every exponent (subnormals, infinities and NaNs included), with fractions
// whose dropped bits lie just below, at and just above a tie, and whose kept
// bits are all zeros, all ones (a carry into the exponent) or mixed.
TEST(Round48Vector, TiesAndTheirNeighboursAtEveryExponent) {
  const std::uint64_t kept[] = {0, 0x000FFFFFFFFFE000ull, 0x000AAAAAAAAAA000ull, 0x0000000000002000ull,
                                0x000FFFFFFFFFC000ull};
  const std::uint64_t dropped[] = {0, 1, 0x0FFE, 0x0FFF, 0x1000, 0x1001, 0x1FFF};
  std::vector<std::uint64_t> patterns;
  for (std::uint64_t e = 0; e <= 0x7FF; ++e)
    for (std::uint64_t k : kept)
      for (std::uint64_t d : dropped) patterns.push_back((e << 52) | k | d);
  ExpectSameAsReference(WithBothSigns(patterns));
}

TEST(Round48Vector, RandomBitPatterns) {
  std::mt19937_64 rng(0x48);
  constexpr std::size_t kBatch = 1 << 20;
  std::vector<std::uint64_t> patterns(kBatch);
  for (int batch = 0; batch < 16; ++batch) {
    for (auto& p : patterns) p = rng();
    // Half of the second eight batches keep the exponent inside the
    // format's range and the dropped bits next to a tie.
    if (batch >= 8)
      for (std::size_t i = 0; i < kBatch; i += 2) {
        const std::uint64_t e = 1023 - 129 + (patterns[i] >> 40) % 258;
        const std::uint64_t d = 0x1000 + (patterns[i] & 3) - 1;
        patterns[i] = (patterns[i] & (kSign | 0x000FFFFFFFFFE000ull)) | (e << 52) | d;
      }
    ExpectSameAsReference(patterns);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace velk
