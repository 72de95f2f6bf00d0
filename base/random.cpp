#include "base/random.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "base/portable_math.hpp"
#include "base/program_reset.hpp"
#include "base/runtime_error.hpp"

namespace velk {

namespace {

// A distribution called with parameters it cannot take.
[[noreturn]] void BadParameter(const char* what, const char* rule, double value) {
  char text[160];
  std::snprintf(text, sizeof text, "random numbers: %s is %.17g: %s", what, value, rule);
  throw RunTimeError(text);
}

// Allowance for rounding in the sum: ten probabilities of 0.1 add up to just below 1 and must
// still pass.
constexpr double kTableSlack = 1e-9;

std::uint64_t gSeed = kDefaultSeed;
int gRun = 1;
// The streams made so far, by number: node-based, so the references Stream
// hands out stay valid. Made on first use, so that a model's own globals may
// draw as they are initialised.
std::map<int, RandomStream>& Streams() {
  static std::map<int, RandomStream> streams;
  return streams;
}

// The first streams' places in the map, so that a draw from one of them
// (nearly every draw) takes no search.
constexpr int kQuickStreams = 64;
RandomStream* gQuick[kQuickStreams] = {};

// The start depends on seed, number and run alone, so it does not matter when, or in what order,
// streams are first used.
RandomStream StreamAtStart(int k) {
  return RandomStream(gSeed, static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(gRun));
}

void RestartAll() {
  for (auto& [k, s] : Streams()) s = StreamAtStart(k);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables

DiscreteTable::DiscreteTable(std::vector<double> values, std::vector<double> cumulative)
    : values_(std::move(values)), cumulative_(std::move(cumulative)) {}

DiscreteTable DiscreteTable::FromProbabilities(std::vector<double> values, const std::vector<double>& probabilities) {
  if (values.empty() || values.size() != probabilities.size())
    BadParameter("the number of probabilities of a discrete table", "as many as values, 1 or more",
                 static_cast<double>(probabilities.size()));
  std::vector<double> cumulative;
  double sum = 0;
  for (double p : probabilities) {
    // The comparison is negated so that NaN, which fails every comparison, is refused too.
    if (!(p >= 0)) BadParameter("a probability of a discrete table", "0 or more", p);
    sum += p;
    cumulative.push_back(sum);
  }
  return FromCumulative(std::move(values), std::move(cumulative));
}

DiscreteTable DiscreteTable::FromCumulative(std::vector<double> values, std::vector<double> cumulative) {
  if (values.empty() || values.size() != cumulative.size())
    BadParameter("the number of cumulative probabilities of a discrete table", "as many as values, 1 or more",
                 static_cast<double>(cumulative.size()));
  double before = 0;
  for (double c : cumulative) {
    if (!(c >= before)) BadParameter("a cumulative probability of a discrete table", "non-decreasing from 0", c);
    before = c;
  }
  if (!(std::fabs(cumulative.back() - 1) <= kTableSlack))
    BadParameter("the total probability of a discrete table", "1", cumulative.back());
  cumulative.back() = 1;  // every u below 1 falls into the table
  return DiscreteTable(std::move(values), std::move(cumulative));
}

// Finds the first cumulative value above u. With 0.2, 0.5, 1 a u of 0.1 picks the first value and
// 0.2 already the second. An entry of probability 0 before the last repeats its predecessor's sum
// and is passed over. The min keeps a u of 1 or more on the last value.
double DiscreteTable::Pick(double u) const {
  const auto at = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
  return values_[std::min<std::size_t>(static_cast<std::size_t>(at - cumulative_.begin()), values_.size() - 1)];
}

// ---------------------------------------------------------------------------
// The generator and its distributions

RandomStream::RandomStream(std::uint64_t seed, std::uint32_t stream, std::uint32_t run) {
  // seed_seq takes 32-bit words.
  std::seed_seq words{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32), stream, run};
  engine_.seed(words);
}

double RandomStream::Uniform(double low, double high) {
  if (!(low <= high)) BadParameter("the upper end of a uniform", "at least the lower end", high);
  return low + (high - low) * Uniform01();
}

double RandomStream::Exponential(double mean) {
  if (!(mean > 0 && std::isfinite(mean))) BadParameter("the mean of an exponential", "more than 0", mean);
  // The draw must be above 0: PortableLog(0) is -infinity and would make the result infinite.
  return -mean * PortableLog(OpenUniform01());
}

double RandomStream::StandardNormal() {
  // A point uniform in the unit disc (without its centre) gives a normal
  // value; its twin is not kept, so each value takes fresh draws.
  for (;;) {
    const double u = 2 * Uniform01() - 1, v = 2 * Uniform01() - 1;
    const double s = u * u + v * v;
    // A centre point (s = 0) would divide by 0, and s of 1 or more lies outside the disc. For u =
    // 0.6, v = 0: s = 0.36 and the value is 0.6 * sqrt(2.043 / 0.36), about 1.43.
    if (s < 1 && s > 0) return u * std::sqrt(-2 * PortableLog(s) / s);
  }
}

double RandomStream::Normal(double mean, double sd) {
  if (!(sd >= 0)) BadParameter("the standard deviation of a normal", "0 or more", sd);
  return mean + sd * StandardNormal();
}

double RandomStream::Lognormal(double mean, double sd) {
  if (!(mean > 0)) BadParameter("the mean of a lognormal", "more than 0", mean);
  if (!(sd >= 0)) BadParameter("the standard deviation of a lognormal", "0 or more", sd);
  // The normal of the logarithm: variance log(1 + (sd/mean)^2), mean
  // log(mean) less half of it.
  const double ratio = sd / mean;
  // Mean and sd describe the lognormal itself, not its logarithm. Mean 10 and sd 10 give ratio 1,
  // variance log 2 = 0.693 and a normal mean of 2.303 - 0.347 = 1.956.
  const double variance = PortableLog(1 + ratio * ratio);
  return PortableExp(PortableLog(mean) - variance / 2 + std::sqrt(variance) * StandardNormal());
}

// Expects a shape above 0, which the callers check. A shape below 1 recurses once, since shape + 1
// goes to the rejection loop.
double RandomStream::StandardGamma(double shape) {
  if (shape < 1) {
    // Gamma(a) = Gamma(a + 1) U^(1/a).
    const double g = StandardGamma(shape + 1);
    // g has a statement of its own to fix the order of the draws; the operands of a multiplication
    // may be evaluated in either order.
    return g * PortableExp(PortableLog(OpenUniform01()) / shape);
  }
  const double d = shape - 1.0 / 3, c = 1 / std::sqrt(9 * d);
  for (;;) {
    const double z = StandardNormal();
    double v = 1 + c * z;
    // A v of 0 or less has no usable logarithm for the test below. At shape 1, c is 0.408 and this
    // drops z below about -2.45.
    if (v <= 0) continue;
    v = v * v * v;
    const double u = OpenUniform01();
    const double z2 = z * z;
    // A cheap test that spares the logarithms when it accepts; otherwise the exact test on the
    // next line decides.
    if (u < 1 - 0.0331 * z2 * z2) return d * v;
    if (PortableLog(u) < 0.5 * z2 + d * (1 - v + PortableLog(v))) return d * v;
  }
}

double RandomStream::Gamma(double shape, double scale) {
  if (!(shape > 0 && std::isfinite(shape))) BadParameter("the shape of a gamma", "more than 0", shape);
  if (!(scale > 0 && std::isfinite(scale))) BadParameter("the scale of a gamma", "more than 0", scale);
  return scale * StandardGamma(shape);
}

double RandomStream::Erlang(long phases, double mean) {
  if (phases < 1) BadParameter("the phases of an Erlang", "1 or more", static_cast<double>(phases));
  if (!(mean > 0 && std::isfinite(mean))) BadParameter("the mean of an Erlang", "more than 0", mean);
  const double n = static_cast<double>(phases);
  // The sum of n exponentials of mean mean / n is one gamma of shape n, so the work does not grow
  // with the phases. 4 phases with mean 8 give scale 2 and shape 4.
  return (mean / n) * StandardGamma(n);
}

double RandomStream::Triangular(double low, double mode, double high) {
  if (!(low < high)) BadParameter("the upper end of a triangular", "more than the lower end", high);
  if (!(low <= mode && mode <= high)) BadParameter("the mode of a triangular", "between the ends", mode);
  // The inverse of the distribution function, in two pieces at the mode.
  const double u = Uniform01();
  const double width = high - low;
  // For ends 0 and 10 and mode 2, u = 0.05 gives sqrt(0.05 * 10 * 2) = 1, and u = 0.8 gives 10 -
  // sqrt(0.2 * 10 * 8) = 6.
  if (u * width < mode - low) return low + std::sqrt(u * width * (mode - low));
  return high - std::sqrt((1 - u) * width * (high - mode));
}

bool RandomStream::Bernoulli(double p) {
  if (!(p >= 0 && p <= 1)) BadParameter("the probability of a Bernoulli", "0 to 1", p);
  return Uniform01() < p;
}

long RandomStream::Poisson(double mean) {
  if (!(mean >= 0 && mean <= 1e9)) BadParameter("the mean of a Poisson", "0 to 1e9", mean);
  if (mean < 10) {
    // The count of uniforms whose product stays above e^-mean.
    const double limit = PortableExp(-mean);
    long k = 0;
    // With mean 2 the limit is 0.135: draws 0.5, 0.6, 0.3 give products 0.5, 0.3, 0.09, so k is 2.
    // Mean 0 has limit 1.
    for (double product = Uniform01(); product > limit; product *= Uniform01()) ++k;
    return k;
  }
  // Transformed rejection with squeeze (W. Hormann, 1993).
  const double root = std::sqrt(mean), logMean = PortableLog(mean);
  // From mean 10 up b is at least 8.93, which keeps the divisors b - 3.4 and b - 2 positive.
  const double b = 0.931 + 2.53 * root;
  const double a = -0.059 + 0.02483 * b;
  const double logInvAlpha = PortableLog(1.1239 + 1.1328 / (b - 3.4));
  const double vr = 0.9277 - 3.6224 / (b - 2);
  for (;;) {
    const double u = Uniform01() - 0.5;
    const double v = OpenUniform01();
    const double us = 0.5 - std::fabs(u);
    if (us <= 0) continue;
    const double kd = std::floor((2 * a / us + b) * u + mean + 0.43);
    if (us >= 0.07 && v <= vr) return static_cast<long>(kd);
    // Must come before the cast: a negative kd is no count, and converting a double beyond the
    // range of long is undefined.
    if (kd < 0 || kd > 2e9 || (us < 0.013 && v > us)) continue;
    const long k = static_cast<long>(kd);
    // Compares logarithms because mean^k and k! themselves would overflow a double for large k.
    if (PortableLog(v) + logInvAlpha - PortableLog(a / (us * us) + b) <= -mean + kd * logMean - LogFactorial(k))
      return k;
  }
}

// ---------------------------------------------------------------------------
// The numbered streams

RandomStream& Stream(int k) {
  if (k >= 1 && k < kQuickStreams && gQuick[k] != nullptr) return *gQuick[k];
  if (k < 1) BadParameter("a stream number", "1 or more", k);
  auto& streams = Streams();
  auto at = streams.find(k);
  if (at == streams.end()) at = streams.emplace(k, StreamAtStart(k)).first;
  if (k < kQuickStreams) gQuick[k] = &at->second;
  return at->second;
}

void SetRandomSeed(std::uint64_t seed) {
  gSeed = seed;
  RestartAll();
}

std::uint64_t RandomSeed() { return gSeed; }

// Keeps the seed, so going back to an earlier run number repeats that run's draws.
void StartRunStreams(int run) {
  gRun = run;
  RestartAll();
}

int StreamsRun() { return gRun; }

void ResetRandomStreams() {
  gSeed = kDefaultSeed;
  gRun = 1;
  Streams().clear();
  std::fill(std::begin(gQuick), std::end(gQuick), nullptr);
}

namespace {
// Back as at program start: the streams from the default seed, for run 1.
const ResetAtProgramStart kResetAtStart{ResetOrder::kBase, [] { ResetRandomStreams(); }};
}  // namespace

}  // namespace velk
