#include "base/text_format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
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

constexpr std::uint64_t kPow10[20] = {1u,
                                      10u,
                                      100u,
                                      1000u,
                                      10000u,
                                      100000u,
                                      1000000u,
                                      10000000u,
                                      100000000u,
                                      1000000000u,
                                      10000000000u,
                                      100000000000u,
                                      1000000000000u,
                                      10000000000000u,
                                      100000000000000u,
                                      1000000000000000u,
                                      10000000000000000u,
                                      100000000000000000u,
                                      1000000000000000000u,
                                      10000000000000000000u};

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
  while (n < 19 && v >= kPow10[n]) ++n;
  return n;
}

// The fast path's text with D decimals from scaled = |x| * 10^D rounded, in
// its field at out, a digit at a time: for the fields WordField does not
// take.
template <int D>
[[gnu::noinline, gnu::cold]] char* ScaledField(char* out, std::uint64_t scaled, bool neg, int w) {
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

// Eight-byte words of characters: byte i of a word is the i-th character
// in memory, on any machine (see Store).
constexpr std::uint64_t kAsciiZeros = 0x3030303030303030u;
constexpr std::uint64_t kAsciiBlanks = 0x2020202020202020u;

// The four digits of every n < 10^4 as byte values 0..9, the most
// significant in the low byte (40 KB).
struct FourDigits {
  std::uint32_t of[10000];
};

constexpr FourDigits MakeFourDigits() {
  FourDigits t{};
  for (std::uint32_t n = 0; n < 10000; ++n)
    t.of[n] = n / 1000 | (n / 100 % 10) << 8 | (n / 10 % 10) << 16 | (n % 10) << 24;
  return t;
}

constexpr FourDigits kFourDigits = MakeFourDigits();

// The twelve digits of v < 10^12 as byte values, the most significant
// first: digits 0..7 in a, 8..11 in the low four bytes of b. Three groups of
// four digits, each found from v directly (no division waits for another)
// and looked up.
inline void TwelveDigitValues(std::uint64_t v, std::uint64_t& a, std::uint64_t& b) {
  const std::uint64_t by4 = v / 10000u, by8 = v / 100000000u;
  a = kFourDigits.of[by8] | std::uint64_t(kFourDigits.of[by4 - by8 * 10000u]) << 32;
  b = kFourDigits.of[v - by4 * 10000u];
}

// Stores the low N bytes of v at p, the lowest first (N a constant, 1..8).
template <int N>
void Store(char* p, std::uint64_t v) {
  static_assert(N >= 1 && N <= 8);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, N);
  } else {
    for (int i = 0; i < N; ++i) p[i] = static_cast<char>(v >> (8 * i));
  }
}

// Per count of leading zeros in the head (0..7): the bytes kept, and what
// fills the others: blanks, the last of them a minus sign for a negative
// number.
struct HeadFill {
  std::uint64_t keep[8];
  std::uint64_t fill[2][8];
};

constexpr HeadFill MakeHeadFill() {
  HeadFill t{};
  for (int zeros = 0; zeros < 8; ++zeros) {
    const std::uint64_t blanks = (std::uint64_t(1) << (8 * zeros)) - 1;
    t.keep[zeros] = ~blanks;
    t.fill[0][zeros] = kAsciiBlanks & blanks;
    t.fill[1][zeros] = zeros == 0 ? 0 : t.fill[0][zeros] ^ (std::uint64_t(' ' ^ '-') << (8 * (zeros - 1)));
  }
  return t;
}

constexpr HeadFill kHeadFill = MakeHeadFill();

// A wide field: blanks from out to headAt, the head there; returns end.
[[gnu::noinline]] char* BlanksAndHead(char* out, char* headAt, std::uint64_t head, char* end) {
  std::memset(out, ' ', static_cast<std::size_t>(headAt - out));
  Store<8>(headAt, head);
  return end;
}

// The fast path's text in its field at out, built a word at a time from the
// twelve digits of scaled = |x| * 10^D rounded (scaled <= 10^11): the
// integer part as eight characters (leading zeros turned to blanks, the
// sign in front of the first digit), then the point and the decimals.
// Integer parts of eight digits or more, and fields narrower than eight
// characters, go a digit at a time.
template <int D>
char* WordField(char* out, std::uint64_t scaled, bool neg, int w) {
  constexpr int kTail = D > 0 ? D + 1 : 0;
  // Below 10^(11-D) the integer part has at most 12-D digits.
  if constexpr (12 - D >= 8) {
    if (scaled >= kPow10[D + 7]) return ScaledField<D>(out, scaled, neg, w);
  }
  if (w < 8) return ScaledField<D>(out, scaled, neg, w);
  // Digits 0..7 of the twelve in a, digits 8..11 in b (as values 0..9).
  std::uint64_t a, b;
  TwelveDigitValues(scaled, a, b);
  // The integer part is digits 0..11-D, the decimals 12-D..11; head: the
  // eight digits that end with the units digit.
  std::uint64_t head;
  if constexpr (D >= 4)
    head = a << (8 * (D - 4));
  else
    head = (a >> (8 * (4 - D))) | (b << (8 * (4 + D)));
  // Leading zeros (the units digit stays); scaled < 10^(D+7): at least one.
  const int zeros = std::countr_zero(head | (std::uint64_t(1) << 56)) >> 3;
  head = ((head + kAsciiZeros) & kHeadFill.keep[zeros]) | kHeadFill.fill[neg ? 1 : 0][zeros];
  const int len = (neg ? 9 : 8) - zeros + kTail;
  char* const end = out + (w > len ? w : len);
  // The point and the decimals, written first when the head stays clear
  // of them.
  const auto decimals = [&] {
    if constexpr (D > 0 && D <= 4) {
      Store<D + 1>(end - D - 1, '.' | (((b >> (8 * (4 - D))) + kAsciiZeros) << 8));
    } else if constexpr (D > 4 && D <= 7) {
      const std::uint64_t digits = (a >> (8 * (12 - D))) | (b << (8 * (D - 4)));
      Store<D + 1>(end - D - 1, '.' | ((digits + kAsciiZeros) << 8));
    } else if constexpr (D >= 8) {
      Store<4>(end - 4, b + kAsciiZeros);
      Store<D - 3>(end - D - 1, '.' | (((a >> (8 * (12 - D))) + kAsciiZeros) << 8));
    }
  };
  // The eight head characters end where the decimals begin. In a field
  // narrower than that, its first `over` characters (blanks) are dropped and
  // the head goes at out; the bytes it puts past its place are the
  // decimals', written next. A field wider by up to seven has blanks
  // before it; a wider one many.
  const long over = 8 + kTail - (end - out);
  if (over > 0) {
    Store<8>(out, head >> (8 * over));
  } else if (over > -8) {
    Store<8>(out, kAsciiBlanks);
    Store<8>(end - kTail - 8, head);
  } else {
    decimals();
    return BlanksAndHead(out, end - kTail - 8, head, end);
  }
  decimals();
  return end;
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

// ExactFix written at out.
[[gnu::noinline, gnu::cold]] char* ExactFixTo(char* out, double x, int w, int d) {
  const std::string s = ExactFix(x, w, d);
  std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

// |x| * 10^D rounded half up, for |x| below 10^(11-D) given as the bits of
// |x| (magBits), exactly with one 64 x 64-bit product.
template <int D>
inline std::uint64_t FastScaled(std::uint64_t magBits) {
  // 10^D with its top bit at bit 63.
  constexpr int kZ = std::countl_zero(kPow10[D]);
  constexpr std::uint64_t kScale = kPow10[D] << kZ;
  // The largest power of two at most 1/2 * 10^-D, 2^kT: below it nothing
  // is left.
  constexpr int kT = [] {
    int t = -1;
    for (double p = 0.5; p > 0.5 / static_cast<double>(kPow10[D]); p /= 2) --t;
    return t;
  }();
  // The shift below stays within a word over the whole range.
  static_assert(kZ - kT - 2 <= 63 && kZ - (63 - std::countl_zero(kPow10[11 - D])) - 2 >= 0);
  if (magBits < std::uint64_t(1023 + kT) << 52) return 0;
  // |x| = 2^e * (the 53-bit significand m / 2^52), 2^kT <= |x| < 10^(11-D).
  // With M = m * 2^11 and kScale = 10^D * 2^kZ, the high word of M * kScale
  // shifted right by kZ - e - 2 (between 25 and 63 here) is
  // floor(2 * |x| * 10^D), exactly; plus one, halved, it is rounded half up.
  const int e = static_cast<int>(magBits >> 52) - 1023;
  const std::uint64_t m = (magBits << 11) | (std::uint64_t(1) << 63);
  const auto high = static_cast<std::uint64_t>((static_cast<Wide>(m) * kScale) >> 64);
  return ((high >> (kZ - e - 2)) + 1) >> 1;
}

// The bits of 10^k as a double (exact for every k here).
constexpr auto kPow10Bits = [] {
  std::array<std::uint64_t, 12> t{};
  for (std::size_t k = 0; k < t.size(); ++k) t[k] = std::bit_cast<std::uint64_t>(static_cast<double>(kPow10[k]));
  return t;
}();

// Fix with D decimals for 10^k <= |x| < 10^(k+1), 11 - D <= k <= 10: the
// eleventh significant digit is the P-th decimal, P = 10 - k < D. The text
// is the fast path's with P decimals (|x| < 10^(11-P), so |x| * 10^P is
// rounded half up exactly, a carry into one more digit included) in the
// field less the tail, then the tail: the decimals past the P-th, zeros
// (after the point when P is 0).
template <int D, int P>
char* ShortField(char* out, std::uint64_t magBits, bool neg, int w) {
  constexpr int kTail = P > 0 ? D - P : D + 1;
  static constexpr char kTailText[] = ".00000000000";
  static_assert(P < D && D <= 11);
  char* const end = WordField<P>(out, FastScaled<P>(magBits), neg, w - kTail);
  std::memcpy(end, kTailText + (P > 0 ? 1 : 0), kTail);
  return end + kTail;
}

using ShortFieldFn = char* (*)(char*, std::uint64_t, bool, int);

template <int D, std::size_t... P>
constexpr std::array<ShortFieldFn, D> ShortFields(std::index_sequence<P...>) {
  return {&ShortField<D, static_cast<int>(P)>...};
}

// ShortField for 10^(11-D) <= |x| < 10^11 (magBits the bits of |x|), P found
// from the exponent: 2^e <= |x| < 2^(e+1) puts k at floor(e * log10(2)) or
// one above, told apart by 10^(k+1) itself.
template <int D>
[[gnu::noinline]] char* ShortDecimals(char* out, std::uint64_t magBits, bool neg, int w) {
  static constexpr std::array<ShortFieldFn, D> kFields = ShortFields<D>(std::make_index_sequence<D>{});
  const int e = static_cast<int>(magBits >> 52) - 1023;
  int k = (e * 1233) >> 12;
  if (magBits >= kPow10Bits[static_cast<std::size_t>(k + 1)]) ++k;
  return kFields[static_cast<std::size_t>(10 - k)](out, magBits, neg, w);
}

// Fix with D decimals. The common case: below 10^(11-D) every decimal
// written is a significant digit, and |x| * 10^D is rounded half up exactly
// (FastScaled); up to 10^11 the last significant digit is an earlier
// decimal (ShortDecimals). Beyond, the exact path.
template <int D>
char* FixField(char* out, double x, int w) {
  constexpr double kLimit = static_cast<double>(kPow10[11 - D]);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t magBits = bits & ~(std::uint64_t(1) << 63);
  const bool neg = ((bits >> 63) & (magBits != 0 ? 1u : 0u)) != 0;
  // Non-negative doubles are ordered as their bits; infinities and NaNs lie
  // above the limits.
  if (magBits >= std::bit_cast<std::uint64_t>(kLimit)) {
    if constexpr (D > 0) {
      if (magBits < kPow10Bits[11]) return ShortDecimals<D>(out, magBits, neg, w);
    }
    return ExactFixTo(out, x, w, D);
  }
  return WordField<D>(out, FastScaled<D>(magBits), neg, w);
}

// The data file's column, two blanks and a 13.6 field, when it is 15
// characters: |x| below 10^5 that does not round up to 10^5 (a sign and
// five digits at most before the point), and x from 10^5 up to what rounds
// to 10^6. The eight characters up to the units digit, with at least two
// blanks in front, then the point and six decimals; one byte past the
// column is written too (the next column's first). False, and nothing
// written, for any other x.
inline bool DataColumn(char* out, double x) {
  constexpr int D = 6;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t magBits = bits & ~(std::uint64_t(1) << 63);
  if (magBits >= std::bit_cast<std::uint64_t>(1.0E5)) {
    // 10^5 <= x < 10^6 that does not round up to 10^6 fills the field: six
    // digits, the point, five decimals (the eleventh significant digit is
    // the fifth decimal) and a zero. Negative numbers (their bits lie above
    // 10^6's) are a character longer.
    if (bits >= kPow10Bits[6]) return false;
    const std::uint64_t scaled = FastScaled<5>(bits);
    if (scaled >= kPow10[11]) return false;
    std::uint64_t a, b;
    TwelveDigitValues(scaled, a, b);
    // Digit 0 of the twelve is a zero, digit 1 not: two blanks, digits 1..6;
    // then the point, digits 7..11 and the zero.
    Store<8>(out, (a << 8) + kAsciiZeros - 0x1010u);
    Store<8>(out + 8, '.' | (((a >> 56) | (b << 8)) + kAsciiZeros) << 8);
    return true;
  }
  const std::uint64_t scaled = FastScaled<D>(magBits);
  if (scaled >= kPow10[11]) return false;
  std::uint64_t a, b;
  TwelveDigitValues(scaled, a, b);
  // The integer part is digits 0..5 of the twelve, below 10^5: the head's
  // first three bytes are zeros. Its leading zeros, the units digit kept,
  // become blanks, the last of them a minus sign for a negative non-zero
  // number, found without a table: the lowest set bit of the head (the
  // units digit's bit 0 set too) lies in bits 0..3 of the first digit
  // written, so bit 4 of each byte below it marks a blank ('0' - 0x10), and
  // the highest of those the minus sign (' ' + 13).
  const std::uint64_t head = a << 16;
  const std::uint64_t marked = head | (std::uint64_t(1) << 56);
  const std::uint64_t blanks = ((marked & (0 - marked)) - 1) & 0x1010101010101010u;
  const std::uint64_t neg = bits > (std::uint64_t(1) << 63) ? 1u : 0u;  // -0 has no sign
  const std::uint64_t minus = ((blanks ^ (blanks >> 8)) >> 4) * (std::uint64_t('-' - ' ') * neg);
  const std::uint64_t text = head + kAsciiZeros - blanks + minus;
  const std::uint64_t decimals = (a >> 48) | (b << 16);
  Store<8>(out, text);
  Store<8>(out + 8, '.' | ((decimals + kAsciiZeros) << 8));
  return true;
}

}  // namespace

char* FixTo(char* out, double x, int w, int d) {
  switch (d) {
    case 1: return FixField<1>(out, x, w);
    case 2: return FixField<2>(out, x, w);
    case 3: return FixField<3>(out, x, w);
    case 4: return FixField<4>(out, x, w);
    case 5: return FixField<5>(out, x, w);
    case 6: return FixField<6>(out, x, w);
    case 7: return FixField<7>(out, x, w);
    case 8: return FixField<8>(out, x, w);
    case 9: return FixField<9>(out, x, w);
    case 10: return FixField<10>(out, x, w);
    default: return d <= 0 ? FixField<0>(out, x, w) : FixField<11>(out, x, w);
  }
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

char* FixColumnsTo(char* out, const double* values, std::size_t n, int w, int d) {
  const double* const stop = values + n;
  if (w == 13 && d == 6) {
    // The data file's columns: a column that is not 15 characters, or not
    // on the fast path, is written as any other.
    for (; values != stop; ++values) {
      if (DataColumn(out, *values)) [[likely]] {
        out += 15;
      } else {
        *out++ = ' ';
        *out++ = ' ';
        out = FixTo(out, *values, 13, 6);
      }
    }
    return out;
  }
  for (; values != stop; ++values) {
    *out++ = ' ';
    *out++ = ' ';
    out = FixTo(out, *values, w, d);
  }
  return out;
}

std::string FixExact(double x, int w, int d) { return ExactFix(x, w, d); }

std::string Fix(double x, int w, int d) {
  // No number is longer than kMaxFixChars; a wider field is the number
  // alone, right-justified in a string of the field's size.
  char buf[kMaxFixChars];
  const std::string_view s(buf, static_cast<std::size_t>(FixTo(buf, x, w > kMaxFixChars ? 0 : w, d) - buf));
  return w > kMaxFixChars ? RightIn(s, w) : std::string(s);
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
