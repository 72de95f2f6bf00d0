#include "base/text_format.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/clock.hpp"

namespace velk {

namespace {

// The exact decimal expansion of a finite, non-negative double: the value is
// the integer `digits` divided by 10^frac.
struct ExactDecimal {
  std::string digits;
  int frac = 0;
};

// Multiplies a base-10^9 little-endian number by m (m < 2^32).
void MulSmall(std::vector<std::uint32_t>& limbs, std::uint64_t m) {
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
  const int tz = std::countr_zero(m);
  m >>= tz;
  e += tz;
  std::vector<std::uint32_t> limbs;
  while (m != 0) {
    limbs.push_back(static_cast<std::uint32_t>(m % 1000000000u));
    m /= 1000000000u;
  }
  if (e >= 0) {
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
  const long keep = static_cast<long>(x.digits.size()) - x.frac + p;
  if (keep >= static_cast<long>(x.digits.size())) return x.digits + std::string(keep - x.digits.size(), '0');
  if (keep < 0) return "0";
  std::string n = x.digits.substr(0, keep);
  if (x.digits[keep] >= '5') {
    int i = static_cast<int>(n.size()) - 1;
    while (i >= 0 && n[i] == '9') n[i--] = '0';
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

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string Blanks(int n) { return std::string(n > 0 ? n : 0, ' '); }

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kPow10[12] = {1,          10,          100,          1000,          10000,          100000,
                                      1000000,    10000000,    100000000,    1000000000,    10000000000,    100000000000};

// The common case of Fix: below 10^(11-d) every decimal written is a
// significant digit, and x * 10^d is formed exactly in 128-bit integers.
constexpr double kLimit[12] = {1e11, 1e10, 1e9, 1e8, 1e7, 1e6, 1e5, 1e4, 1e3, 1e2, 1e1, 1e0};

bool FastFix(double mag, int d, std::uint64_t& scaled) {
  if (!(mag < kLimit[d])) return false;
  const std::uint64_t b = std::bit_cast<std::uint64_t>(mag);
  const int rawExp = static_cast<int>((b >> 52) & 0x7FF);
  // mag = m / 2^shift; below 10^11, shift >= 16. From shift 127 on (and
  // below the normal range) mag * 10^11 < 1/2: nothing is left.
  const int shift = 1075 - rawExp;
  if (rawExp == 0 || shift >= 127) {
    scaled = 0;
    return true;
  }
  const std::uint64_t m = (b & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
  // m * 10^d < 2^90: exact in 128 bits, and so is the half added before the
  // shift, which rounds the exact value half up.
  const Wide num = static_cast<Wide>(m) * kPow10[d] + (static_cast<Wide>(1) << (shift - 1));
  scaled = static_cast<std::uint64_t>(num >> shift);
  return true;
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes v's digits right to left, ending at p; returns the first.
char* IntegerDigits(char* p, std::uint64_t v) {
  while (v >= 100) {
    const auto r = static_cast<unsigned>(v % 100);
    v /= 100;
    std::memcpy(p -= 2, kPairs + 2 * r, 2);
  }
  if (v >= 10) {
    std::memcpy(p -= 2, kPairs + 2 * v, 2);
  } else {
    *--p = static_cast<char>('0' + v);
  }
  return p;
}

int DigitCount(std::uint64_t v) {
  int n = 1;
  while (n < 12 && v >= kPow10[n]) ++n;
  if (n == 12)
    for (std::uint64_t t = v / kPow10[11]; t >= 10; t /= 10) ++n;
  return n;
}

// Writes the fast path's text with D decimals into its field at out, a
// digit at a time (for the fields FieldFor below does not take).
template <int D>
char* ScaledField(char* out, std::uint64_t scaled, bool neg, int w) {
  constexpr std::uint64_t kScale = kPow10[D];
  const std::uint64_t whole = scaled / kScale;
  const int len = (neg ? 1 : 0) + DigitCount(whole) + (D > 0 ? D + 1 : 0);
  const int width = w > len ? w : len;
  char* const end = out + width;
  char* p = end;
  if constexpr (D > 0) {
    std::uint64_t frac = scaled % kScale;
    for (int k = 0; k + 2 <= D; k += 2) {
      const auto r = static_cast<unsigned>(frac % 100);
      frac /= 100;
      std::memcpy(p -= 2, kPairs + 2 * r, 2);
    }
    if constexpr (D % 2 == 1) *--p = static_cast<char>('0' + frac);
    *--p = '.';
  }
  p = IntegerDigits(p, whole);
  if (neg) *--p = '-';
  while (p > out) *--p = ' ';
  return end;
}

constexpr std::uint64_t kAsciiZeros = 0x3030303030303030u;
constexpr std::uint64_t kAsciiBlanks = 0x2020202020202020u;

// The eight decimal digits of v < 10^8 as the byte values 0..9, the most
// significant first in memory (little-endian lanes), with no division left
// but by constants: 4 + 4 digits, then 2 + 2 in each half, then 1 + 1.
constexpr std::uint64_t EightDigitValues(std::uint32_t v) {
  const std::uint64_t abcd_efgh = (v / 10000) | (std::uint64_t(v % 10000) << 32);
  // x * 10486 >> 20 is x / 100 for x < 10^4; the lanes do not overlap.
  const std::uint64_t hundreds = ((abcd_efgh * 10486) >> 20) & 0x0000007F0000007Fu;
  const std::uint64_t ab_cd_ef_gh = hundreds | ((abcd_efgh - hundreds * 100) << 16);
  // x * 103 >> 10 is x / 10 for x < 100.
  const std::uint64_t tens = ((ab_cd_ef_gh * 103) >> 10) & 0x000F000F000F000Fu;
  return tens | ((ab_cd_ef_gh - tens * 10) << 8);
}

// Stores the low N bytes of v at p, the lowest first (N a constant, 1..8):
// the lanes above are in memory order on any machine.
template <int N>
void StoreLow(char* p, std::uint64_t v) {
  static_assert(N >= 1 && N <= 8);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, N);
  } else {
    for (int i = 0; i < N; ++i) p[i] = static_cast<char>(v >> (8 * i));
  }
}

void Store8(char* p, std::uint64_t v) { StoreLow<8>(p, v); }

// The decimal point and the D decimals of frac < 10^D, written to end at end.
template <int D>
void WriteDecimals(char* end, std::uint64_t frac) {
  if constexpr (D <= 7) {
    // The D digits are the last D of eight; the point goes before them.
    const std::uint64_t digits = (EightDigitValues(static_cast<std::uint32_t>(frac)) + kAsciiZeros) >> (8 * (8 - D));
    StoreLow<D + 1>(end - D - 1, '.' | (digits << 8));
  } else {
    const auto hi = static_cast<std::uint32_t>(frac / 100000000u);
    const auto lo = static_cast<std::uint32_t>(frac % 100000000u);
    Store8(end - 8, EightDigitValues(lo) + kAsciiZeros);
    if constexpr (D == 8) {
      end[-9] = '.';
    } else {
      const std::uint64_t hiDigits = (EightDigitValues(hi) + kAsciiZeros) >> (8 * (16 - D));
      StoreLow<D - 7>(end - D - 1, '.' | (hiDigits << 8));
    }
  }
}

// The fast path's text with D decimals in its field at out, built a word at
// a time: the integer part as eight characters (its leading zeros turned to
// blanks, the sign in front of its first digit), then the point and the
// decimals. Integer parts of more than eight characters with the sign and
// fields narrower than eight characters go a digit at a time.
template <int D>
char* WordField(char* out, std::uint64_t scaled, bool neg, int w) {
  constexpr std::uint64_t kScale = kPow10[D];
  constexpr int kTail = D > 0 ? D + 1 : 0;
  const std::uint64_t whole = scaled / kScale;
  if (whole >= 10000000u || w < 8) return ScaledField<D>(out, scaled, neg, w);
  const std::uint64_t values = EightDigitValues(static_cast<std::uint32_t>(whole));
  // Leading zeros (the units digit stays): whole < 10^7, so at least one.
  const int zeros = std::countr_zero(values | (std::uint64_t(1) << 56)) / 8;
  const std::uint64_t blanks = (std::uint64_t(1) << (8 * zeros)) - 1;
  std::uint64_t head = ((values + kAsciiZeros) & ~blanks) | (kAsciiBlanks & blanks);
  if (neg) head ^= std::uint64_t(' ' ^ '-') << (8 * (zeros - 1));
  const int len = (neg ? 1 : 0) + (8 - zeros) + kTail;
  const int width = w > len ? w : len;
  char* const end = out + width;
  // The eight head characters end where the decimals begin. In a field
  // narrower than that, its first `over` characters (blanks) are dropped and
  // the head goes at out; the bytes it puts past its place are the
  // decimals', written next.
  const int over = 8 + kTail - width;
  if (over > 0) {
    Store8(out, head >> (8 * over));
  } else {
    char* const headAt = end - kTail - 8;
    for (char* p = out; p < headAt; ++p) *p = ' ';
    Store8(headAt, head);
  }
  if constexpr (D > 0) WriteDecimals<D>(end, scaled % kScale);
  return end;
}

char* FieldFor(char* out, std::uint64_t scaled, int d, bool neg, int w) {
  switch (d) {
    case 0: return WordField<0>(out, scaled, neg, w);
    case 1: return WordField<1>(out, scaled, neg, w);
    case 2: return WordField<2>(out, scaled, neg, w);
    case 3: return WordField<3>(out, scaled, neg, w);
    case 4: return WordField<4>(out, scaled, neg, w);
    case 5: return WordField<5>(out, scaled, neg, w);
    case 6: return WordField<6>(out, scaled, neg, w);
    case 7: return WordField<7>(out, scaled, neg, w);
    case 8: return WordField<8>(out, scaled, neg, w);
    case 9: return WordField<9>(out, scaled, neg, w);
    case 10: return WordField<10>(out, scaled, neg, w);
    default: return WordField<11>(out, scaled, neg, w);
  }
}

// The general case of Fix, from the exact decimal expansion of x.
std::string ExactFix(double x, int w, int d) {
  if (!std::isfinite(x)) return NonFinite(x, w);
  d = std::clamp(d, 0, 11);
  const bool neg = std::signbit(x) && x != 0.0;
  std::string intPart = "0", fracPart(d, '0');
  if (x != 0.0) {
    const ExactDecimal e = Expand(std::fabs(x));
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

// Whether x takes the fast path with d decimals (clamped to 0..11).
bool Fast(double x, int& d, std::uint64_t& scaled) {
  d = std::clamp(d, 0, 11);
  return std::isfinite(x) && FastFix(std::fabs(x), d, scaled);
}

}  // namespace

char* FixTo(char* out, double x, int w, int d) {
  if (std::uint64_t scaled; Fast(x, d, scaled)) return FieldFor(out, scaled, d, std::signbit(x) && x != 0.0, w);
  const std::string s = ExactFix(x, w, d);
  std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

void AppendFix(std::string& out, double x, int w, int d) {
  // FixTo writes max(w, kMaxFixChars) characters at most; a wider field
  // takes the path that sizes its own string.
  if (w > kMaxFixChars) {
    out += Fix(x, w, d);
    return;
  }
  char buf[kMaxFixChars];
  out.append(buf, static_cast<std::size_t>(FixTo(buf, x, w, d) - buf));
}

std::string FixExact(double x, int w, int d) { return ExactFix(x, w, d); }

std::string Fix(double x, int w, int d) {
  if (std::uint64_t scaled; Fast(x, d, scaled)) {
    // The fast path's number is short (at most 25 characters); a field wider
    // than the buffer is the number alone, right-justified in a string of
    // the field's size.
    char buf[kMaxFixChars];
    const bool neg = std::signbit(x) && x != 0.0;
    const int inBuf = w > kMaxFixChars ? 0 : w;
    const std::string_view s(buf, static_cast<std::size_t>(FieldFor(buf, scaled, d, neg, inBuf) - buf));
    return inBuf == w ? std::string(s) : RightIn(s, w);
  }
  return ExactFix(x, w, d);
}

std::string Sci(double x, int w) {
  if (!std::isfinite(x)) return NonFinite(x, w);
  const int n = std::clamp(w - 6, 2, 11);
  const bool neg = std::signbit(x) && x != 0.0;
  std::string mant(n, '0');
  int k = 0;
  if (x != 0.0) {
    const ExactDecimal e = Expand(std::fabs(x));
    k = LeadExponent(e);
    mant = RoundAt(e, n - 1 - k);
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
