// The fixed-point writer. Its fast path against the exact path (FixExact,
// which rounds the exact decimal expansion half up) on millions of values:
// random doubles and 6-byte reals of every size, halves at the printed
// decimals and their neighbours, signed zeros, the ends of the fast path's
// range, in fields of every width. The exact path itself against the C
// library's exact expansion, which rounds half up here by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/real48.hpp"
#include "base/text_format.hpp"

namespace {

// x with d decimals from the C library's exact expansion of |x|, rounded
// half up by hand at the eleventh significant digit or the d-th decimal,
// whichever comes first; the positions past it are zeros.
std::string Reference(double x, int d) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.120f", std::fabs(x));  // exact for these magnitudes
  const std::string s = buf;
  const auto point = static_cast<long>(s.find('.'));
  const std::string all = s.substr(0, point) + s.substr(point + 1);  // |x| = all / 10^120
  const auto lead = static_cast<long>(all.find_first_not_of('0'));
  // The decimals kept (below 0: whole digits dropped).
  const long p = lead < 0 ? d : std::min<long>(d, 10 - (point - 1 - lead));
  std::string digits = all.substr(0, point + p);
  if (all[point + p] >= '5') {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i];
  }
  if (p < 0) digits += std::string(-p, '0');
  const long kept = std::max(p, 0L);
  std::string intPart = digits.substr(0, digits.size() - kept);
  while (intPart.size() > 1 && intPart[0] == '0') intPart.erase(0, 1);
  if (intPart.empty()) intPart = "0";
  std::string out = (std::signbit(x) && x != 0 ? "-" : "") + intPart;
  if (d > 0) out += "." + digits.substr(digits.size() - kept) + std::string(d - kept, '0');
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
      ASSERT_EQ(velk::FixExact(x, 0, d), Reference(x, d)) << "x=" << x << " d=" << d;
    }
  }
  // Exact halves at the last decimal round away from zero.
  EXPECT_EQ(velk::Fix(0.5, 0, 0), "1");
  EXPECT_EQ(velk::Fix(-2.5, 0, 0), "-3");
  EXPECT_EQ(velk::Fix(0.125, 0, 2), "0.13");
  EXPECT_EQ(velk::Fix(1.0 / 1024, 0, 10), "0.0009765625");
}

// From 10^(11-d) up the eleventh significant digit comes before the d-th
// decimal: the text is rounded half up there and zeros follow. Hard cases
// written out (where rounding ties to even, as the C library's and
// std::to_chars' fixed formats do, would give another last digit), then
// values of every magnitude of that range, with their halves and
// neighbours, against the hand-rounded expansion and the exact path.
TEST(FixedWriter, RoundsAtTheEleventhDigitLikeTheExactPath) {
  const struct {
    double x;
    int w, d;
    const char* text;
  } cases[] = {
      // The data file's 13.6 above 10^5: five decimals and a zero; exact
      // halves at the fifth decimal (odd multiples of 2^-6) go up.
      {100000.015625, 13, 6, "100000.015630"},
      {std::nextafter(100000.015625, 0.0), 13, 6, "100000.015620"},
      {-123456.015625, 13, 6, "-123456.015630"},
      {654321.5, 13, 6, "654321.500000"},
      // Around 10^5: below it six decimals, a carry to it included.
      {1.0E5, 13, 6, "100000.000000"},
      {std::nextafter(1.0E5, 0.0), 13, 6, "100000.000000"},
      {std::nextafter(1.0E5, 1.0E6), 13, 6, "100000.000000"},
      {99999.999999499996, 13, 6, " 99999.999999"},
      {12345.0078125, 13, 6, " 12345.007813"},
      {0.0078125, 13, 6, "     0.007813"},
      // The field's end: what rounds below 10^6 fills it, what rounds to 10^6
      // is one character more.
      {999999.99999499996, 13, 6, "999999.999990"},
      {std::nextafter(999999.99999499996, 1.0E6), 13, 6, "1000000.000000"},
      {std::nextafter(1.0E6, 0.0), 13, 6, "1000000.000000"},
      {1.0E6, 13, 6, "1000000.000000"},
      {-999999.99999499996, 13, 6, "-999999.999990"},
      {-0.0, 13, 6, "     0.000000"},
      // Other formats of the report and the data file.
      {1234567.03125, 16, 6, "  1234567.031300"},
      {123456789.125, 19, 9, "123456789.130000000"},
      {98765432.0625, 14, 5, "98765432.06300"},
      {3.14159265358979, 13, 11, "3.14159265360"},
      {-9.999999999951, 13, 11, "-10.00000000000"},
      {1234.56789, 12, 4, "   1234.5679"},
      {1.0E9, 12, 4, "1000000000.0000"},
      // No decimal left: rounded to a whole number, the point and zeros
      // after it; then 10^11 and past, the exact path's.
      {12345678901.5, 0, 6, "12345678902.000000"},
      {std::nextafter(12345678901.5, 0.0), 0, 6, "12345678901.000000"},
      {99999999999.5, 0, 1, "100000000000.0"},
      {-68719476736.0, 22, 3, "      -68719476736.000"},
      {1.0E11, 0, 6, "100000000000.000000"},
      {123456789015.0, 0, 2, "123456789020.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velk::Fix(c.x, c.w, c.d), c.text) << c.x << " in " << c.w << ":" << c.d;
    EXPECT_EQ(velk::FixExact(c.x, c.w, c.d), c.text) << c.x << " in " << c.w << ":" << c.d;
    EXPECT_EQ(velk::TrimBlanks(c.text), Reference(c.x, c.d)) << c.x << " in " << c.w << ":" << c.d;
    if (c.w == 13 && c.d == 6) {
      char room[3 * (2 + velk::kMaxFixChars)];
      const double row[] = {c.x, c.x, 1.0};
      const std::string text = std::string("  ") + c.text;
      EXPECT_EQ(std::string(room, velk::FixColumnsTo(room, row, 3, 13, 6)), text + text + "       1.000000") << c.x;
    }
  }

  std::mt19937_64 rng(5091877);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int mismatches = 0;
  const auto check = [&](double x, int d) {
    const std::string want = Reference(x, d);
    const std::string fix = velk::Fix(x, 0, d), exact = velk::FixExact(x, 0, d);
    if ((fix == want && exact == want) || ++mismatches > 10) return;
    ADD_FAILURE() << std::hexfloat << x << " d=" << d << ": by hand \"" << want << "\", Fix \"" << fix << "\", exact \""
                  << exact << "\"";
  };
  for (int d = 1; d <= 11; ++d) {
    for (int k = 11 - d; k <= 10; ++k) {
      const int p = 10 - k;  // the decimal of the eleventh digit
      for (int n = 0; n < 4000; ++n) {
        const double sign = (rng() & 1) ? -1.0 : 1.0;
        // Spread over the decade, and an exact half at the p-th decimal
        // (an odd multiple of 2^-(p+1)) with its neighbours.
        const double x = sign * std::pow(10.0, k + unit(rng));
        check(x, d);
        check(velk::Round48(x), d);
        const double half = std::ldexp(std::floor(std::ldexp(x, p + 1) / 2) * 2 + 1, -(p + 1));
        check(half, d);
        check(std::nextafter(half, 0.0), d);
        check(std::nextafter(half, 2 * half), d);
      }
      // The decade's ends and what rounds up to the next power of ten.
      const double top = std::pow(10.0, k + 1), bottom = std::pow(10.0, k);
      const double belowHalf = top - std::pow(10.0, -p) / 2;
      for (double v : {bottom, std::nextafter(bottom, 0.0), std::nextafter(bottom, top), std::nextafter(top, 0.0),
                       belowHalf, std::nextafter(belowHalf, 0.0), std::nextafter(belowHalf, top)}) {
        check(v, d);
        check(-v, d);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Checks Fix, AppendFix and FixTo on x with d decimals against the exact
// path in one of a few widths (picked by `pick`): none, narrower than the
// number, about the number's size, the data file's, and wide; FixTo writes
// nothing past the number. The first few mismatches are reported.
int gMismatches = 0;

void ExpectLikeExact(double x, int d, std::uint64_t pick) {
  static constexpr int kWidths[] = {0, 1, 5, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 20, 24, 31, 33, 40, 401};
  const int w = kWidths[pick % std::size(kWidths)];
  const std::string want = velk::FixExact(x, w, d);
  static std::vector<char> room;
  const std::size_t size = static_cast<std::size_t>(std::max(w, velk::kMaxFixChars));
  room.assign(size + 1, '#');
  const std::string got(room.data(), velk::FixTo(room.data(), x, w, d));
  std::string fix = want, appended = "<" + want;
  if (pick % 8 == 0) {
    fix = velk::Fix(x, w, d);
    appended = "<";
    velk::AppendFix(appended, x, w, d);
  }
  // Nothing written past the number: the next bytes and the end of the room.
  bool untouched = room[size] == '#';
  for (std::size_t i = got.size(); i < std::min(size, got.size() + 16); ++i) untouched = untouched && room[i] == '#';
  if (got == want && untouched && fix == want && appended == "<" + want) return;
  if (++gMismatches <= 10)
    ADD_FAILURE() << std::hexfloat << x << " w=" << w << " d=" << d << ": exact \"" << want << "\", FixTo \"" << got
                  << "\"" << (untouched ? "" : " and wrote past it") << ", Fix \"" << fix << "\", AppendFix \""
                  << appended << "\"";
}

TEST(FixedWriter, AgreesWithTheExactPath) {
  // 12 decimal counts x 7 values a round: about 3.4 million values.
  constexpr int kRounds = 40000;
  std::mt19937_64 rng(20240607);
  std::uniform_real_distribution<double> unit(1.0, 2.0);
  auto sign = [&](double v) { return (rng() & 1) ? -v : v; };
  for (int d = 0; d <= 11; ++d) {
    const double limit = std::pow(10.0, 11 - d);
    const double step = std::pow(10.0, -d);
    for (int k = 0; k < kRounds; ++k) {
      const std::uint64_t r = rng();
      // Doubles and 6-byte reals from far below the last decimal to past
      // the fast path's end.
      const double x = sign(std::ldexp(unit(rng), static_cast<int>(r % 90) - 50));
      ExpectLikeExact(x, d, r >> 8);
      ExpectLikeExact(velk::Round48(x), d, r >> 16);
      // Halves at the d-th decimal: odd multiples of 2^-(d+1), exact in
      // binary, and their neighbours on both sides.
      const double half = sign(std::ldexp(static_cast<double>(2 * ((r >> 30) >> (r % 34)) + 1), -(d + 1)));
      ExpectLikeExact(half, d, r >> 24);
      ExpectLikeExact(std::nextafter(half, 0.0), d, r >> 25);
      ExpectLikeExact(std::nextafter(half, 2 * half), d, r >> 26);
      // The double nearest to k + 1/2 units of the last decimal, rounded
      // either way, and the 6-byte real nearest to it.
      const double nearHalf = sign((static_cast<double>(r % 100000000000u) + 0.5) * step);
      ExpectLikeExact(nearHalf, d, r >> 27);
      ExpectLikeExact(velk::Round48(nearHalf), d, r >> 28);
    }
    // Around the end of the fast path, and the carry into a new digit.
    for (double edge : {limit, limit / 10, 1.0, 10.0, 1.0E5, 1.0E7, 1.0E8}) {
      const double belowHalf = edge - step / 2;
      for (double v : {edge, belowHalf, std::nextafter(edge, 0.0), std::nextafter(belowHalf, 0.0),
                       std::nextafter(belowHalf, edge), velk::Round48(belowHalf)})
        for (std::uint64_t pick = 0; pick < 19; ++pick) {
          ExpectLikeExact(v, d, pick);
          ExpectLikeExact(-v, d, pick);
        }
    }
    // Signed zeros and what rounds to zero: a minus sign only for a
    // negative non-zero value.
    for (double v : {0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(), 0x1p-128,
                     0.4 * step, 0.5 * step, std::nextafter(0.5 * step, 0.0)})
      for (std::uint64_t pick = 0; pick < 19; ++pick) {
        ExpectLikeExact(v, d, pick);
        ExpectLikeExact(-v, d, pick);
      }
  }
  EXPECT_EQ(velk::Fix(-0.0, 13, 6), "     0.000000");
  EXPECT_EQ(velk::Fix(-0.0000004, 13, 6), "    -0.000000");
  // Any bit pattern: non-finite values, subnormals, the largest doubles.
  for (int k = 0; k < 20000; ++k) {
    const std::uint64_t r = rng();
    ExpectLikeExact(std::bit_cast<double>(r), static_cast<int>(r % 13), r >> 4);
  }
  EXPECT_EQ(gMismatches, 0);
}


// FixColumnsTo: each value as two blanks and its Fix text, against the exact
// path, for rows of values of every size around the data file's 13.6 (its
// own fast path) and a few other formats; the byte after the row's room is
// never written.
TEST(FixedWriter, ColumnsAgreeWithTheExactPath) {
  struct Format {
    int w, d;
  };
  static constexpr Format kFormats[] = {{13, 6}, {13, 5}, {12, 6}, {16, 6}, {0, 0}, {15, 11}};
  std::mt19937_64 rng(7031991);
  std::uniform_real_distribution<double> unit(1.0, 2.0);
  constexpr std::size_t kRow = 64;
  std::vector<double> row;
  std::vector<char> room;
  int mismatches = 0;
  auto check = [&](const Format& f) {
    std::string want;
    for (double v : row) want += "  " + velk::FixExact(v, f.w, f.d);
    const std::size_t size = row.size() * static_cast<std::size_t>(2 + std::max(f.w, velk::kMaxFixChars));
    room.assign(size + 1, '#');
    char* end = velk::FixColumnsTo(room.data(), row.data(), row.size(), f.w, f.d);
    const std::string got(room.data(), end);
    if ((got == want && room[size] == '#') || ++mismatches > 5) return;
    ADD_FAILURE() << "w=" << f.w << " d=" << f.d << (room[size] == '#' ? "" : " (wrote past the room)")
                  << "\nexact   \"" << want << "\"\ncolumns \"" << got << "\"";
  };
  for (int k = 0; k < 2500; ++k) {
    row.clear();
    for (std::size_t i = 0; i < kRow; ++i) {
      const std::uint64_t r = rng();
      const double sign = (r & 1) ? -1.0 : 1.0;
      switch (r >> 1 & 7) {
        case 0: row.push_back(std::bit_cast<double>(rng())); break;  // any bit pattern
        case 1: row.push_back(sign * static_cast<double>(r >> 8 & 0xFF) * 0.5E-6); break;  // at and near halves
        case 2: row.push_back(velk::Round48(sign * (static_cast<double>(r % 100000000000u) + 0.5) * 1E-6)); break;
        case 3:  // the ends of the 13.6 fast path: 10^4, 10^5 and what rounds to them
          row.push_back(sign * std::nextafter(r & 2 ? 1.0E5 : 1.0E4, (r & 4) ? 0.0 : 1E6) - sign * (r & 8 ? 5E-7 : 0));
          break;
        case 4: row.push_back(r & 2 ? sign * 0.0 : sign * 1E-300); break;
        default: row.push_back(velk::Round48(sign * std::ldexp(unit(rng), static_cast<int>(r >> 8 & 63) - 40)));
      }
    }
    for (const Format& f : kFormats) check(f);
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
