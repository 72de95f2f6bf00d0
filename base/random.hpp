// Random numbers for models: numbered streams of the same values on every
// compiler and machine.
//
// Stream k (k = 1, 2, ...) is a 64-bit Mersenne Twister (std::mt19937_64,
// whose sequence the C++ standard fixes) seeded through std::seed_seq (whose
// algorithm the standard fixes too) from the seed of the program, k and the
// run number. A model takes one stream for each source of randomness, so
// that a change in how one source draws leaves the others as they were:
//
//   const double gap = velk::Stream(1).Exponential(2.0);
//
// The run driver starts every stream again at the start of each run, for that
// run: the state of stream k in run r depends on (seed, k, r) alone, whatever
// earlier runs drew, so the runs of a set-up are independent replications and
// one seed gives the same runs again.
//
// The distributions are computed here, with the logarithm and exponential of
// base/portable_math.hpp, rather than by the std:: distributions, whose
// algorithms the standard leaves to each library. Bad parameters (a mean of
// 0 for an exponential, say) are a run-time error.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace velk {

// The seed when the command line gives none.
constexpr std::uint64_t kDefaultSeed = 12345;

// Values with their probabilities, for RandomStream::Discrete.
class DiscreteTable {
 public:
  // values[i] with probability probabilities[i]: as many of each, each 0 or
  // more, summing to 1 (within 1e-9).
  static DiscreteTable FromProbabilities(std::vector<double> values, const std::vector<double>& probabilities);
  // values[i] with probability cumulative[i] - cumulative[i - 1]: as many of
  // each, non-decreasing from 0 or more, the last 1 (within 1e-9).
  static DiscreteTable FromCumulative(std::vector<double> values, std::vector<double> cumulative);

  // The value that u, in [0, 1), falls to.
  double Pick(double u) const;
  const std::vector<double>& Values() const { return values_; }
  const std::vector<double>& Cumulative() const { return cumulative_; }

 private:
  DiscreteTable(std::vector<double> values, std::vector<double> cumulative);
  std::vector<double> values_, cumulative_;
};

class RandomStream {
 public:
  // Stream number stream of run run under seed, at its start.
  RandomStream(std::uint64_t seed, std::uint32_t stream, std::uint32_t run);

  // The next 64 bits of the generator.
  std::uint64_t Bits() { return engine_(); }
  // Uniform on [0, 1) in steps of 2^-53 (53 bits, every value a multiple
  // of 2^-53).
  double Uniform01() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  // Uniform on [low, high).
  double Uniform(double low, double high);
  // Exponential with the given mean (> 0).
  double Exponential(double mean);
  // Normal with the given mean and standard deviation (>= 0), by
  // Marsaglia's polar method.
  double Normal(double mean, double sd);
  // Lognormal with the given mean (> 0) and standard deviation (>= 0) of
  // the value itself (not of its logarithm).
  double Lognormal(double mean, double sd);
  // Gamma with the given shape (> 0) and scale (> 0), mean shape * scale,
  // by Marsaglia and Tsang's method.
  double Gamma(double shape, double scale);
  // Erlang: the sum of phases (>= 1) exponentials, the whole with the given
  // mean (> 0).
  double Erlang(long phases, double mean);
  // Triangular on [low, high] with its peak at mode (low <= mode <= high,
  // low < high).
  double Triangular(double low, double mode, double high);
  // True with probability p (0 to 1).
  bool Bernoulli(double p);
  // Poisson with the given mean (0 to 1e9): by multiplying uniforms below a
  // mean of 10, by Hormann's transformed rejection (PTRS) from 10 on.
  long Poisson(double mean);
  // A value of the table, with its probability.
  double Discrete(const DiscreteTable& table) { return table.Pick(Uniform01()); }

 private:
  // Uniform on (0, 1]: for logarithms.
  double OpenUniform01() { return 1.0 - Uniform01(); }
  double StandardNormal();
  double StandardGamma(double shape);
  std::mt19937_64 engine_;
};

// Stream k (1 or more) of the current run, made at its start for the run on
// first use.
RandomStream& Stream(int k);

// The seed of every stream: the command line's --seed, else kDefaultSeed.
// Setting it starts every stream again.
void SetRandomSeed(std::uint64_t seed);
std::uint64_t RandomSeed();

// Starts every stream again at its start for run (1 or more); the run
// driver calls it as each run begins.
void StartRunStreams(int run);
// The run the streams draw for.
int StreamsRun();

// Back as at program start: the default seed, run 1, no stream drawn from.
void ResetRandomStreams();

}  // namespace velk
