/*
 * Turns numbers, dates and times into report text of a given width. Reals are rounded on their
 * exact decimal value, with halves going away from zero. Fix first tries a path in 128-bit
 * integers; when the number is too large for that, it does as Sci does and expands the double into
 * its full decimal digits with Expand, then rounds that string with RoundAt. A real gets at most
 * 11 significant digits, and zeros fill the places after them. The width is a minimum: longer text
 * is kept whole.
 */
#include "reports/text_format.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "executive/clock.hpp"

namespace velk {

namespace {

// The exact decimal expansion of a finite, non-negative double: the value is
// the integer `digits` divided by 10^frac.
struct ExactDecimal {
  // Most significant digit first and without a sign: 0.125 is "125" with frac 3.
  std::string digits;
  int frac = 0;
};

// Multiplies a base-10^9 little-endian number by m (m < 2^32).
void MulSmall(std::vector<std::uint32_t>& limbs, std::uint64_t m) {
  // Each limb is below 10^9 and the carry stays below m, so the sum is below 10^9 x 2^32 and fits
  // in 64 bits.
  std::uint64_t carry = 0;
  for (auto& l : limbs) {
    const std::uint64_t v = std::uint64_t(l) * m + carry;
    l = static_cast<std::uint32_t>(v % 1000000000u);
    carry = v / 1000000000u;
  }
  while (carry != 0) {
    limbs.push_back(static_cast<std::uint32_t>(carry % 1000000000u));
    carry /= 1000000000u;
  }
}

ExactDecimal Expand(double mag) {
  const std::uint64_t b = std::bit_cast<std::uint64_t>(mag);
  const int rawExp = static_cast<int>((b >> 52) & 0x7FF);
  std::uint64_t m = b & ((std::uint64_t(1) << 52) - 1);
  int e;
  if (rawExp == 0) {
    // Numbers below the normal range have no hidden leading bit and share this one exponent.
    e = -1074;
  } else {
    m |= std::uint64_t(1) << 52;
    e = rawExp - 1075;
  }
  ExactDecimal out;
  if (m == 0) {
    out.digits = "0";
    return out;
  }
  // Removing the trailing zero bits keeps the power of 5, and so the digit string, as short as it
  // can be. Zero has to be handled before this, since its count would be 64 and a shift by 64 is
  // undefined.
  const int tz = std::countr_zero(m);
  m >>= tz;
  e += tz;
  std::vector<std::uint32_t> limbs;
  while (m != 0) {
    limbs.push_back(static_cast<std::uint32_t>(m % 1000000000u));
    m /= 1000000000u;
  }
  if (e >= 0) {
    // Steps of 29 bits keep the factor below the 2^32 that MulSmall requires. Below, 5^13 is the
    // largest power of 5 under that limit.
    for (int left = e; left > 0; left -= 29) MulSmall(limbs, std::uint64_t(1) << std::min(left, 29));
  } else {
    int left = -e;
    for (; left >= 13; left -= 13) MulSmall(limbs, 1220703125u);  // 5^13
    std::uint64_t rest = 1;
    for (; left > 0; --left) rest *= 5;
    if (rest != 1) MulSmall(limbs, rest);
    out.frac = -e;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u", limbs.back());
  out.digits = buf;
  // The lower limbs need their leading zeros: limbs 5 and 1 stand for "1000000005".
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    std::snprintf(buf, sizeof buf, "%09u", limbs[i]);
    out.digits += buf;
  }
  return out;
}

// Decimal exponent of the leading digit: 10^k <= value < 10^(k+1).
int LeadExponent(const ExactDecimal& x) { return static_cast<int>(x.digits.size()) - x.frac - 1; }

// The digits of value * 10^p rounded half up to an integer ("0" when nothing
// is left).
std::string RoundAt(const ExactDecimal& x, int p) {
  // The number of leading digits that survive. For 0.125 at p = 2 it is 3 - 3 + 2 = 2, so "12" is
  // kept and the 5 after it rounds it to "13". At 0 no digit is kept, but the first may still
  // round up to "1"; below 0 the value is under a tenth of a unit.
  const long keep = static_cast<long>(x.digits.size()) - x.frac + p;
  if (keep >= static_cast<long>(x.digits.size())) return x.digits + std::string(keep - x.digits.size(), '0');
  if (keep < 0) return "0";
  std::string n = x.digits.substr(0, keep);
  if (x.digits[keep] >= '5') {
    int i = static_cast<int>(n.size()) - 1;
    while (i >= 0 && n[i] == '9') n[i--] = '0';
    // All kept digits were nines, so the result is one digit longer: 99.5 at p = 0 gives "100".
    // Sci relies on this extra length to notice the carry.
    if (i < 0)
      n.insert(n.begin(), '1');
    else
      ++n[i];
  }
  if (n.empty()) n = "0";
  return n;
}

std::string NonFinite(double x, int w) { return RightIn(x != x ? "NAN" : (x < 0 ? "-INF" : "INF"), w); }

}  // namespace

std::string Int(long long v, int w) { return RightIn(std::to_string(v), w); }

std::string RightIn(std::string_view s, int w) {
  std::string out;
  if (static_cast<int>(s.size()) < w) out.assign(w - s.size(), ' ');
  out += s;
  return out;
}

std::string PadRight(std::string_view s, int w) {
  std::string out(s);
  if (static_cast<int>(out.size()) < w) out.append(w - out.size(), ' ');
  return out;
}

std::string Blanks(int n) { return std::string(n > 0 ? n : 0, ' '); }

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kPow10[12] = {1,          10,          100,          1000,          10000,          100000,
                                      1000000,    10000000,    100000000,    1000000000,    10000000000,    100000000000};

// The common case of Fix: below 10^(11-d) every decimal written is a
// significant digit, and x * 10^d is formed exactly in 128-bit integers.
bool FastFix(double mag, int d, std::uint64_t& scaled) {
  // The test also fails for a large number that Fix must then expand. d has to be 0 to 11 here,
  // which Fix makes sure of.
  if (!(mag < static_cast<double>(kPow10[11 - d]))) return false;
  const std::uint64_t b = std::bit_cast<std::uint64_t>(mag);
  const int rawExp = static_cast<int>((b >> 52) & 0x7FF);
  if (rawExp == 0) {  // below the normal range: rounds to nothing
    scaled = 0;
    return true;
  }
  const std::uint64_t m = (b & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
  const int shift = 1075 - rawExp;  // mag = m / 2^shift, shift >= 16 here
  // The product below is under 2^90, so with such a shift it is far less than a half.
  if (shift >= 127) {
    scaled = 0;
    return true;
  }
  const Wide num = static_cast<Wide>(m) * kPow10[d];
  // For 2.5 with d = 0 the quotient is 2 and the remainder exactly half, which rounds up to 3.
  const Wide q = num >> shift;
  const Wide rem = num - (q << shift);
  scaled = static_cast<std::uint64_t>(q) + (rem >= (static_cast<Wide>(1) << (shift - 1)) ? 1 : 0);
  return true;
}

}  // namespace

std::string Fix(double x, int w, int d) {
  if (!std::isfinite(x)) return NonFinite(x, w);
  d = std::clamp(d, 0, 11);
  // Negative zero loses its sign, but a small negative that rounds to zero keeps it: -0.001 with
  // two decimals is "-0.00".
  const bool neg = std::signbit(x) && x != 0.0;
  if (std::uint64_t scaled; FastFix(std::fabs(x), d, scaled)) {
    char buf[40];
    char* p = buf + sizeof buf;
    // The digits are written from the right. This loop supplies the zeros after the point and the
    // next one at least one digit before it: 0.05 with two decimals has scaled = 5 and gives
    // "0.05".
    for (int k = 0; k < d; ++k) {
      *--p = static_cast<char>('0' + scaled % 10);
      scaled /= 10;
    }
    if (d > 0) *--p = '.';
    do {
      *--p = static_cast<char>('0' + scaled % 10);
      scaled /= 10;
    } while (scaled != 0);
    if (neg) *--p = '-';
    const int len = static_cast<int>(buf + sizeof buf - p);
    std::string out;
    if (len < w) out.assign(w - len, ' ');
    out.append(p, len);
    return out;
  }
  std::string intPart = "0", fracPart(d, '0');
  if (x != 0.0) {
    const ExactDecimal e = Expand(std::fabs(x));
    // Limits the rounding to 11 significant digits. For 1234567.8 with d = 6 the leading exponent
    // is 6, so p is 4 and the last two decimals are filled with zeros. A negative p rounds to the
    // left of the point.
    const int p = std::min(d, 10 - LeadExponent(e));
    std::string n = RoundAt(e, p);
    if (p >= 0) {
      if (static_cast<int>(n.size()) < p + 1) n.insert(0, p + 1 - n.size(), '0');
      intPart = n.substr(0, n.size() - p);
      fracPart = n.substr(n.size() - p) + std::string(d - p, '0');
    } else {
      intPart = n == "0" ? n : n + std::string(-p, '0');
    }
  }
  std::string s = neg ? "-" : "";
  s += intPart;
  if (d > 0) {
    s += '.';
    s += fracPart;
  }
  return RightIn(s, w);
}

std::string Sci(double x, int w) {
  if (!std::isfinite(x)) return NonFinite(x, w);
  // Six places go to the sign, the point, the E, the exponent's sign and its two digits. With w =
  // 9 three digits remain, and 1234.5 becomes " 1.23E+03". A three-digit exponent makes the text
  // one wider.
  const int n = std::clamp(w - 6, 2, 11);
  const bool neg = std::signbit(x) && x != 0.0;
  std::string mant(n, '0');
  int k = 0;
  if (x != 0.0) {
    const ExactDecimal e = Expand(std::fabs(x));
    k = LeadExponent(e);
    mant = RoundAt(e, n - 1 - k);
    // Rounding carried into a new digit: 9.996 to three digits gives "1000", which is cut to "100"
    // while the exponent rises to 1.
    if (static_cast<int>(mant.size()) > n) {
      mant.resize(n);
      ++k;
    }
  }
  std::string s = neg ? "-" : " ";
  s += mant[0];
  if (n > 1) {
    s += '.';
    s.append(mant, 1, n - 1);
  }
  s += 'E';
  s += k < 0 ? '-' : '+';
  const int ak = k < 0 ? -k : k;
  if (ak < 10) s += '0';
  s += std::to_string(ak);
  return RightIn(s, w);
}

std::string DateMMDDYY(std::int32_t day) {
  const CivilDate c = CivilFromDayNumber(day);
  char buf[16];
  // The second remainder keeps a negative year in 0 to 99: -1 gives 99.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", c.month, c.day, ((c.year % 100) + 100) % 100);
  return buf;
}

std::string DateMMDDYYYY(std::int32_t day) {
  const CivilDate c = CivilFromDayNumber(day);
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", c.month, c.day, c.year);
  return buf;
}

std::string TimeHHMM(int hour, int minute) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", hour, minute);
  return buf;
}

}  // namespace velk
