// The 6-byte real: its byte images, rounding on store, and the ends of its
// range.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "base/real48.hpp"
#include "real48_reference.hpp"
#include "test_names.hpp"

namespace velk {
namespace {

using real48_reference::ImageOf;
using real48_reference::ValueOf;

// With the exponent in byte 0 and the fraction's low byte next, the largest value sets all 39
// fraction bits but leaves bit 7 of the last byte clear. That bit is the sign, so its negative
// differs only there.
const Real48Bytes kLargest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
const Real48Bytes kLargestNegative{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Real48Bytes kZero{0, 0, 0, 0, 0, 0};

// The value need not be a 6-byte real itself: 0.05 and 1.0E-5 are not, and their bytes are those
// of the nearest one.
struct Example {
  double value;
  Real48Bytes bytes;
  friend void PrintTo(const Example& e, std::ostream* os) { *os << e.value; }
};

class Real48Examples : public ::testing::TestWithParam<Example> {};

TEST_P(Real48Examples, EncodesToItsBytesAndDecodesBack) {
  const Example& ex = GetParam();
  EXPECT_EQ(EncodeReal48(ex.value), ex.bytes);
  const double back = DecodeReal48(ex.bytes);
  EXPECT_EQ(back, ValueOf(ex.bytes));
  // Only the decoded value is sure to be exact, so encoding it again must give the same bytes with
  // no further rounding.
  EXPECT_EQ(EncodeReal48(back), ex.bytes);
  // The decimal constant stands for the nearest 6-byte real.
  EXPECT_EQ(Round48(ex.value), back);
  EXPECT_EQ(Real(ex.value).value(), back);
}

// For 0.05 = 1.6 * 2^-5 the exponent byte is 129 - 5 = 0x7C, and the fraction 0.6 * 2^39 rounds up
// to 0x4CCCCCCCCD, stored low byte first. Negative zero has no image of its own and gives six zero
// bytes.
const Example kExamples[] = {
    {1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},    {2.0, {0x82, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0.5, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},    {-1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x80}},
    {-2.0, {0x82, 0x00, 0x00, 0x00, 0x00, 0x80}},   {0.05, {0x7C, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
    {1.0E-5, {0x70, 0x1B, 0x47, 0xAC, 0xC5, 0x27}}, {1.0E20, {0xC3, 0xAC, 0xC5, 0xEB, 0x78, 0x2D}},
    {0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},    {-0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0x1p-128, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

INSTANTIATE_TEST_SUITE_P(Bytes, Real48Examples, ::testing::ValuesIn(kExamples),
                         test_names::ByPrint{});

// The reference the tests compute images with gives the examples' bytes.
TEST(Real48Reference, EncodesTheDocumentedExamples) {
  for (const Example& ex : kExamples) EXPECT_EQ(ImageOf(ex.value), ex.bytes) << ex.value;
}

TEST(Real48, ExponentByteZeroDecodesAsZeroWhateverFollows) {
  for (const Real48Bytes& b : {Real48Bytes{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Real48Bytes{0, 0, 0, 0, 0, 0x80},
                               Real48Bytes{0, 0x12, 0x34, 0x56, 0x78, 0x9A}}) {
    EXPECT_EQ(DecodeReal48(b), 0.0);
    EXPECT_EQ(EncodeReal48(DecodeReal48(b)), kZero);
  }
}

TEST(Real48, ArbitraryImagesSurviveDecodeAndEncode) {
  std::mt19937_64 rng(48);
  for (int n = 0; n < 5000; ++n) {
    Real48Bytes b;
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    // Images with exponent byte 0 all decode to zero and encode as six zero bytes, so they cannot
    // survive the round trip.
    if (b[0] == 0) b[0] = 1;
    const double v = DecodeReal48(b);
    ASSERT_EQ(v, ValueOf(b));
    ASSERT_EQ(EncodeReal48(v), b);
    // A Real holds a 6-byte value exactly: storing it changes nothing.
    ASSERT_EQ(Real(v).value(), v);
  }
}

// The inputs lie just to either side of a half spacing, so no case here rests on how an exact tie
// is rounded.
TEST(Real48, StoreRoundsToTheNearest40BitValue) {
  const double ulp = 0x1p-39;  // spacing of 6-byte reals in [1, 2)
  struct Case {
    double in, stored;
  } cases[] = {
      {1.0 + 0.49 * ulp, 1.0},
      {1.0 + 0.51 * ulp, 1.0 + ulp},
      {1.0 + 1.49 * ulp, 1.0 + ulp},
      {-(1.0 + 0.51 * ulp), -(1.0 + ulp)},
      {-(1.0 + 0.49 * ulp), -1.0},
      // Rounding up carries into the exponent.
      {2.0 - 0.25 * ulp, 2.0},
      {0.1, 0x1.999999999ap-4},
  };
  for (const Case& c : cases) {
    Real r;
    r = c.in;
    EXPECT_EQ(r.value(), c.stored) << std::hexfloat << c.in;
    EXPECT_EQ(Real(c.in).value(), c.stored) << std::hexfloat << c.in;
  }
  // The nearest multiple of the spacing is 2.0 itself, so the fraction wraps to 0 and the exponent
  // byte goes from 0x81 to 0x82.
  EXPECT_EQ(EncodeReal48(2.0 - 0.25 * ulp), (Real48Bytes{0x82, 0, 0, 0, 0, 0}));
}

TEST(Real48, CompoundAssignmentRoundsEveryResult) {
  Real r = 1.0;
  r += 0x1p-41;  // a quarter of the spacing near 1: lost on store
  EXPECT_EQ(r.value(), 1.0);
  r /= 3.0;
  EXPECT_NE(r.value(), 1.0 / 3.0);
  // 1/3 = (1 + 1/3) * 2^-2 gives exponent byte 0x7F. The fraction 2^39 / 3 rounds up to
  // 0x2AAAAAAAAB, which is why the stored value differs from the double 1/3.
  EXPECT_EQ(EncodeReal48(r), (Real48Bytes{0x7F, 0xAB, 0xAA, 0xAA, 0xAA, 0x2A}));
  EXPECT_EQ(0.05_r, DecodeReal48(Real48Bytes{0x7C, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}));
}

TEST(Real48, MagnitudesFrom2To127ClampToTheLargestValue) {
  const double largest = ValueOf(kLargest);
  EXPECT_EQ(largest, std::ldexp(2.0 - 0x1p-39, 126));
  EXPECT_EQ(kReal48Max, largest);
  EXPECT_EQ(DecodeReal48(kLargest), largest);
  EXPECT_EQ(EncodeReal48(largest), kLargest);

  const double inf = std::numeric_limits<double>::infinity();
  // The last value is a quarter spacing below 2^127. Rounding it to nearest would carry into an
  // exponent of 256, which one byte cannot hold, so the clamp has to cover the rounded result as
  // well as the input.
  for (double big : {0x1p127, 0x1.8p127, 1.0E300, std::numeric_limits<double>::max(), inf,
                     // just below 2^127, but rounding reaches it
                     std::ldexp(2.0 - 0x1p-41, 126)}) {
    EXPECT_EQ(EncodeReal48(big), kLargest) << big;
    EXPECT_EQ(EncodeReal48(-big), kLargestNegative) << -big;
    EXPECT_EQ(Real(big).value(), largest);
    EXPECT_EQ(Real(-big).value(), -largest);
  }
}

TEST(Real48, MagnitudesBelow2ToMinus128GiveZero) {
  const double smallest = 0x1p-128;
  EXPECT_EQ(Real(smallest).value(), smallest);
  EXPECT_EQ(EncodeReal48(-smallest), (Real48Bytes{0x01, 0, 0, 0, 0, 0x80}));
  // The first value is far nearer to 2^-128 than to zero, yet must give zero: the cut-off applies
  // to the magnitude before rounding.
  for (double tiny : {std::nextafter(smallest, 0.0), 0x1.fffp-129, 0x1p-140, 1.0E-300,
                      std::numeric_limits<double>::denorm_min()}) {
    // The bytes are compared as well as the values, because -0.0 == 0.0 would let a left-over sign
    // bit pass.
    EXPECT_EQ(EncodeReal48(tiny), kZero) << tiny;
    EXPECT_EQ(EncodeReal48(-tiny), kZero) << -tiny;
    EXPECT_EQ(Real(tiny).value(), 0.0);
    EXPECT_EQ(Real(-tiny).value(), 0.0);
  }
}

// The single store and the loop form are two writings of one rounding: they
// must agree bit for bit on every double, the edges of the range, the
// halves, zeros, infinities and NaNs included.
TEST(Real48, SingleStoreAndLoopFormAgreeOnEveryKindOfDouble) {
  const double inf = std::numeric_limits<double>::infinity();
  // Adding this to 1.0 makes an exact tie. Below 1 the spacing halves, so 1.0 - half / 2 is a tie
  // too, while 2.0 - half / 2 is only a quarter spacing from 2.0.
  const double half = 0x1p-40;  // half the spacing near 1
  std::vector<double> values = {0.0, -0.0, 1.0, 1.0 + half, 1.0 - half / 2, 2.0 - half / 2, 0x1p-128,
                                std::nextafter(0x1p-128, 0.0), 0x1p-128 * (1 - 0x1p-41), kReal48Max,
                                std::ldexp(2.0 - 0x1p-40, 126), std::ldexp(2.0 - 0x1p-41, 126),
                                std::nextafter(std::ldexp(2.0 - 0x1p-40, 126), 0.0), 0x1p127, inf,
                                std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::max()};
  std::mt19937_64 bits(20270105);
  for (int i = 0; i < 200000; ++i) {
    // Any bit pattern, and then exponents near the format's range.
    const std::uint64_t b = bits();
    values.push_back(std::bit_cast<double>(b));
    // Keeps the sign and the 52 fraction bits and replaces the exponent with one from -140 to 139.
    // This overshoots the format's -128 to 126 at both ends, so underflow and clamping come up
    // often, whereas most random patterns lie far outside the range.
    const std::uint64_t near = (b & 0x800FFFFFFFFFFFFFull) | (std::uint64_t(1023 - 140 + (b >> 40) % 280) << 52);
    values.push_back(std::bit_cast<double>(near));
  }
  for (double v : values)
    for (double x : {v, -v}) {
      // Bits are compared, not doubles: a NaN never equals itself, and zeros of opposite sign
      // would compare equal.
      const std::uint64_t single = std::bit_cast<std::uint64_t>(Round48(x));
      const std::uint64_t lanes = std::bit_cast<std::uint64_t>(Round48Lanes(x));
      ASSERT_EQ(single, lanes) << std::hexfloat << x;
    }
}

}  // namespace
}  // namespace velk
