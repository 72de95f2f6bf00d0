// Number, text, date and time pieces of the report file, the data file and
// the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "base/clock.hpp"
#include "base/real48.hpp"
#include "base/text_format.hpp"
#include "test_names.hpp"

namespace velk {
namespace {

struct FixCase {
  double x;
  int w, d;
  const char* text;
  friend void PrintTo(const FixCase& c, std::ostream* os) { *os << c.x << " in " << c.w << ":" << c.d; }
};

class FixedFormat : public ::testing::TestWithParam<FixCase> {};

TEST_P(FixedFormat, Writes) {
  const FixCase& c = GetParam();
  EXPECT_EQ(Fix(c.x, c.w, c.d), c.text) << c.x << " in " << c.w << ":" << c.d;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FixedFormat,
    ::testing::Values(
        // Report and menu pictures.
        FixCase{12.5, 12, 4, "     12.5000"}, FixCase{-1.5, 12, 4, "     -1.5000"},
        FixCase{2.5, 12, 4, "      2.5000"}, FixCase{0.05_r, 13, 11, "0.05000000000"},
        FixCase{0.0, 13, 11, "0.00000000000"}, FixCase{100.0, 13, 6, "   100.000000"},
        FixCase{999999.0, 13, 6, "999999.000000"}, FixCase{0.5, 13, 9, "  0.500000000"},
        FixCase{150.0, 13, 5, "    150.00000"}, FixCase{0.025_r, 16, 6, "        0.025000"},
        FixCase{2.0, 12, 6, "    2.000000"}, FixCase{0.83_r, 13, 6, "     0.830000"},
        FixCase{1.5, 7, 2, "   1.50"}, FixCase{0.0, 8, 3, "   0.000"},
        // Below 1 the integer part is 0, also after a minus sign.
        FixCase{-0.5, 8, 3, "  -0.500"}, FixCase{0.004, 0, 2, "0.00"},
        // No point without decimals.
        FixCase{7.0, 3, 0, "  7"},
        // Half up at the last decimal written (these halves are exact).
        FixCase{0.125, 0, 2, "0.13"}, FixCase{0.375, 0, 2, "0.38"}, FixCase{0.0625, 0, 3, "0.063"},
        FixCase{2.5, 0, 0, "3"}, FixCase{12.5, 5, 0, "   13"}, FixCase{0.124, 0, 2, "0.12"},
        FixCase{9.9996, 0, 3, "10.000"}, FixCase{0.996, 0, 2, "1.00"},
        // At most 11 significant digits, rounded; further positions print 0.
        FixCase{123456789012345.0, 0, 0, "123456789010000"}, FixCase{123456789015.0, 0, 0, "123456789020"},
        FixCase{20.0 / 3.0, 0, 11, "6.66666666670"}, FixCase{2.0 / 3.0, 0, 11, "0.66666666667"},
        FixCase{1.0 / 3.0, 0, 11, "0.33333333333"}, FixCase{1234.56789012345, 0, 11, "1234.56789010000"},
        FixCase{12345.678, 0, 11, "12345.67800000000"}, FixCase{1.0E20_r, 0, 0, "100000000000000000000"},
        FixCase{1.0E20_r, 0, 2, "100000000000000000000.00"},
        // Wider than the width: the field grows.
        FixCase{123456.5, 5, 1, "123456.5"}, FixCase{-1.5, 0, 4, "-1.5000"}),
    test_names::ByPrint{});

// Any width: the number right-justified in exactly max(w, its length)
// characters, on the fast path (short numbers) and the exact one (long
// numbers) alike; the appending and in-place writers give the same text.
TEST(FixedFormatWidth, AnyWidthIsFilledExactly) {
  const struct {
    double x;
    int d;
    std::string number;
  } cases[] = {
      {12.5, 4, "12.5000"},
      {-0.5, 11, "-0.50000000000"},
      {1.0E20_r, 2, "100000000000000000000.00"},
      {-9.99E+37_r, 11, "-99900000000000000000000000000000000000.00000000000"},
      {1.0E300, 0, "1" + std::string(300, '0')},
      // d outside 0..11 is taken as the nearer end.
      {2.5, -3, "3"},
      {1.0 / 3.0, 15, "0.33333333333"},
  };
  for (const auto& c : cases) {
    const int len = static_cast<int>(c.number.size());
    for (const int w : {0, 1, 400, 401, 4000}) {
      const std::string want = std::string(w > len ? w - len : 0, ' ') + c.number;
      EXPECT_EQ(Fix(c.x, w, c.d), want) << c.number << " in " << w;
      std::string appended = "ab";
      AppendFix(appended, c.x, w, c.d);
      EXPECT_EQ(appended, "ab" + want) << c.number << " in " << w;
      std::string room(std::max(w, kMaxFixChars) + 1, '#');
      char* end = FixTo(room.data(), c.x, w, c.d);
      EXPECT_EQ(std::string(room.data(), end), want) << c.number << " in " << w;
      EXPECT_EQ(room.back(), '#') << c.number << " in " << w;
    }
  }
}

struct SciCase {
  double x;
  int w;
  const char* text;
  friend void PrintTo(const SciCase& c, std::ostream* os) { *os << c.x << " in " << c.w; }
};

class ScientificFormat : public ::testing::TestWithParam<SciCase> {};

TEST_P(ScientificFormat, Writes) {
  const SciCase& c = GetParam();
  EXPECT_EQ(Sci(c.x, c.w), c.text) << c.x << " in " << c.w;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ScientificFormat,
    ::testing::Values(
        SciCase{12.345678, 9, " 1.23E+01"}, SciCase{12.345678, 17, " 1.2345678000E+01"},
        SciCase{100.0, 9, " 1.00E+02"}, SciCase{0.0, 9, " 0.00E+00"}, SciCase{1.0E20_r, 13, " 1.000000E+20"},
        SciCase{0.0, 13, " 0.000000E+00"}, SciCase{1.0E20_r, 14, " 1.0000000E+20"},
        SciCase{-12.345678, 9, "-1.23E+01"}, SciCase{-0.5, 9, "-5.00E-01"}, SciCase{0.05_r, 9, " 5.00E-02"},
        SciCase{1.0E-5_r, 13, " 1.000000E-05"},
        // At least 2 significant digits (the field widens), at most 11.
        SciCase{12.345678, 8, " 1.2E+01"}, SciCase{12.345678, 5, " 1.2E+01"},
        SciCase{12.345678, 20, "    1.2345678000E+01"},
        // Half up, with a carry into the exponent.
        SciCase{0.125, 8, " 1.3E-01"}, SciCase{9.996, 9, " 1.00E+01"},
        // The ends of the 6-byte real's range.
        SciCase{kReal48Max, 12, " 1.70141E+38"}, SciCase{0x1p-128, 12, " 2.93874E-39"}),
    test_names::ByPrint{});

TEST(IntegerAndTextFormat, RightJustifiesAndWidens) {
  EXPECT_EQ(Int(5, 3), "  5");
  EXPECT_EQ(Int(-5, 3), " -5");
  EXPECT_EQ(Int(100, 3), "100");
  EXPECT_EQ(Int(12345, 3), "12345");
  EXPECT_EQ(Int(-32768, 5), "-32768");
  EXPECT_EQ(Int(0), "0");
  EXPECT_EQ(Int(65535, 0), "65535");
  EXPECT_EQ(RightIn("AB", 5), "   AB");
  EXPECT_EQ(RightIn("ABCDEF", 3), "ABCDEF");
  EXPECT_EQ(RightIn("", 2), "  ");
  EXPECT_EQ(PadRight("AB", 5), "AB   ");
  EXPECT_EQ(PadRight("ABCDEF", 3), "ABCDEF");
  EXPECT_EQ(Blanks(3), "   ");
  EXPECT_EQ(Blanks(0), "");
}

TEST(DateFormat, DayNumbersAndPictures) {
  struct Case {
    std::int32_t day;
    int y, m, d;
    const char* shortPicture;
    const char* longPicture;
  } cases[] = {
      {0, 1600, 1, 1, "01/01/00", "01/01/1600"},
      {109573, 1900, 1, 1, "01/01/00", "01/01/1900"},
      {109631, 1900, 2, 28, "02/28/00", "02/28/1900"},
      {109632, 1900, 3, 1, "03/01/00", "03/01/1900"},  // 1900 has no 29 February
      {142875, 1991, 3, 7, "03/07/91", "03/07/1991"},
      {146156, 2000, 2, 29, "02/29/00", "02/29/2000"},  // 2000 has one
      {146157, 2000, 3, 1, "03/01/00", "03/01/2000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumber(c.y, c.m, c.d), c.day) << c.longPicture;
    EXPECT_EQ(DateMMDDYY(c.day), c.shortPicture);
    EXPECT_EQ(DateMMDDYYYY(c.day), c.longPicture);
  }
}

// Walking day by day from 1 January 1600 visits every date of the Gregorian
// calendar once, in order.
TEST(DateFormat, DayNumbersCountEveryGregorianDay) {
  auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  auto length = [&](int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
  };
  CivilDate want{1600, 1, 1};
  for (std::int32_t day = 0; day <= DayNumber(2100, 12, 31); ++day) {
    const CivilDate got = CivilFromDayNumber(day);
    ASSERT_EQ(got.year, want.year) << day;
    ASSERT_EQ(got.month, want.month) << day;
    ASSERT_EQ(got.day, want.day) << day;
    ASSERT_EQ(DayNumber(got.year, got.month, got.day), day);
    if (++want.day > length(want.year, want.month)) {
      want.day = 1;
      if (++want.month > 12) {
        want.month = 1;
        ++want.year;
      }
    }
  }
}

TEST(TimeFormat, HoursAndMinutesZeroFilled) {
  EXPECT_EQ(TimeHHMM(9, 5), "09:05");
  EXPECT_EQ(TimeHHMM(0, 0), "00:00");
  EXPECT_EQ(TimeHHMM(23, 59), "23:59");
}

}  // namespace
}  // namespace velk
