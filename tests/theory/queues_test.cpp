// Queueing models of processes over resources against their closed forms:
// M/M/c against Erlang C, M/G/1 against Pollaczek-Khinchine, two priority
// classes on one server without and with preemption (Cobham's formula and
// its preemptive-resume counterpart), and a tandem of two stations against
// the product form of a Jackson network. Each figure is a Student-t interval
// over independent replications (one run each, with its own streams), taken
// after a warm-up at which the model calls ResetStatistics, so that it
// describes the steady state the formulas give.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "replications.hpp"
#include "velk.hpp"

namespace velk::theory {
namespace {

// A service time: its distribution, its mean and the stream it draws from.
struct Service {
  enum class Kind { kExponential, kDeterministic, kUniform, kErlang };
  Kind kind = Kind::kExponential;
  double mean = 1;
  int stream = 2;
  long phases = 1;  // kErlang

  double Draw() const {
    switch (kind) {
      case Kind::kExponential: return Stream(stream).Exponential(mean);
      case Kind::kDeterministic: return mean;
      case Kind::kUniform: return Stream(stream).Uniform(0, 2 * mean);
      case Kind::kErlang: return Stream(stream).Erlang(phases, mean);
    }
    return mean;
  }
  // E[S^2] = Var[S] + E[S]^2.
  double SecondMoment() const {
    const double m2 = mean * mean;
    switch (kind) {
      case Kind::kExponential: return 2 * m2;
      case Kind::kDeterministic: return m2;
      case Kind::kUniform: return m2 + (2 * mean) * (2 * mean) / 12;
      case Kind::kErlang: return m2 + m2 / double(phases);
    }
    return m2;
  }
};

// One class of customers: Poisson arrivals of the given rate from a stream
// of their own, a service, a priority at the resource, and the model's own
// tallies of the class's waits in the queue and times in the system (either
// may be absent).
struct CustomerClass {
  double rate = 1;
  int arrivalStream = 1;
  Service service;
  double priority = 0;
  Tally* wait = nullptr;
  Tally* inSystem = nullptr;
};

// A customer takes one unit of the resource for its service, with the class's
// priority, then gives it back. The service is a Hold while the unit is
// held, so that a resource that preempts can interrupt it and resume it.
Process Customer(Resource* r, CustomerClass k) {
  const double arrived = TNOW;
  co_await r->Seize(k.priority);
  if (k.wait != nullptr) k.wait->Add(TNOW - arrived);
  co_await Hold(k.service.Draw());
  r->Release();
  if (k.inSystem != nullptr) k.inSystem->Add(TNOW - arrived);
}

Process Arrivals(Resource* r, CustomerClass k) {
  for (;;) {
    co_await Hold(Stream(k.arrivalStream).Exponential(1 / k.rate));
    Start(Customer(r, k));
  }
}

// The end of the warm-up: every statistic forgets the transient from the
// empty start.
Process WarmUp(double at) {
  co_await Hold(at);
  ResetStatistics();
}

// Each model makes 25 replications of 80000 time units after a warm-up of
// 500 (hundreds of mean services, many times the relaxation time of these
// queues), which puts the half-widths at 1 to 3 percent of the values.
constexpr int kRuns = 25;
constexpr double kWarmUp = 500;
constexpr double kLength = 80000;
constexpr std::uint64_t kSeed = 20270105;

using Figures = std::vector<std::vector<double>>;

// The figures of each run, one vector per figure, from collect's values.
void Collect(Figures& figures, const std::vector<double>& values) {
  figures.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) figures[i].push_back(values[i]);
}

// ---------------------------------------------------------------------------
// M/M/c against Erlang C: with offered load a = lambda / mu and rho = a / c,
// the probability that an arrival waits is
//   C(c, a) = (a^c / c!) / (1 - rho) / (sum_{k<c} a^k / k! + (a^c / c!) / (1 - rho)),
// the mean wait in the queue Wq = C(c, a) / (c mu - lambda), the mean queue
// length Lq = lambda Wq (Little), and each server is busy a fraction rho.

double ErlangC(int c, double a) {
  double term = 1, sum = 0;  // a^k / k!
  for (int k = 0; k < c; ++k) {
    sum += term;
    term *= a / (k + 1);
  }
  const double last = term / (1 - a / c);
  return last / (sum + last);
}

struct MmcCase {
  const char* name;
  int servers;
  double lambda, mu;
  double length;  // of each run after the warm-up
  friend void PrintTo(const MmcCase& c, std::ostream* os) { *os << c.name; }
};

class MmcQueue : public Replications, public ::testing::WithParamInterface<MmcCase> {};

TEST_P(MmcQueue, WaitQueueLengthAndUtilisationAreErlangC) {
  const MmcCase& q = GetParam();
  Resource servers("Servers", q.servers);
  Figures figures;
  Model model;
  model.endTime = kWarmUp + q.length;
  model.start = [&] {
    Start(Arrivals(&servers, {.rate = q.lambda, .arrivalStream = 1, .service = {.mean = 1 / q.mu, .stream = 2}}));
    Start(WarmUp(kWarmUp));
  };
  model.collect = [&] {
    Collect(figures, {MeanOf("Servers wait"), MeanOf("Servers queue length"), MeanOf("Servers utilisation")});
  };
  ASSERT_TRUE(Run(model, kRuns, kSeed));
  ASSERT_EQ(figures.size(), 3u);

  const double a = q.lambda / q.mu, rho = a / q.servers;
  const double wq = ErlangC(q.servers, a) / (q.servers * q.mu - q.lambda);
  const std::string n = q.name;
  ExpectHolds(n + " mean wait in queue", figures[0], wq);
  ExpectHolds(n + " mean queue length", figures[1], q.lambda * wq);
  ExpectHolds(n + " utilisation", figures[2], rho, 0.01);
}

INSTANTIATE_TEST_SUITE_P(TheoryErlangC, MmcQueue,
                         ::testing::Values(MmcCase{"M/M/3 rho 0.75", 3, 2.25, 1.0, kLength / 2},
                                           MmcCase{"M/M/2 rho 0.7", 2, 0.7, 0.5, kLength}),
                         [](const auto& p) { return "Servers" + std::to_string(p.param.servers); });

// ---------------------------------------------------------------------------
// M/G/1 against Pollaczek-Khinchine: Wq = lambda E[S^2] / (2 (1 - rho)),
// whatever the service distribution beyond its first two moments, and
// Lq = lambda Wq, and the server busy a fraction rho = lambda E[S].

struct MgCase {
  const char* label;  // the test's name
  const char* name;
  Service service;
  friend void PrintTo(const MgCase& c, std::ostream* os) { *os << c.name; }
};

class Mg1Queue : public Replications, public ::testing::WithParamInterface<MgCase> {};

TEST_P(Mg1Queue, WaitIsPollaczekKhinchine) {
  const MgCase& q = GetParam();
  constexpr double lambda = 0.75;
  Resource server("Server", 1);
  Figures figures;
  Model model;
  model.endTime = kWarmUp + kLength;
  model.start = [&] {
    Start(Arrivals(&server, {.rate = lambda, .arrivalStream = 1, .service = q.service}));
    Start(WarmUp(kWarmUp));
  };
  model.collect = [&] {
    Collect(figures, {MeanOf("Server wait"), MeanOf("Server queue length"), MeanOf("Server utilisation")});
  };
  ASSERT_TRUE(Run(model, kRuns, kSeed + 1));
  ASSERT_EQ(figures.size(), 3u);

  const double rho = lambda * q.service.mean;
  const double wq = lambda * q.service.SecondMoment() / (2 * (1 - rho));
  const std::string n = q.name;
  ExpectHolds(n + " mean wait in queue", figures[0], wq);
  ExpectHolds(n + " mean queue length", figures[1], lambda * wq);
  ExpectHolds(n + " utilisation", figures[2], rho, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    TheoryPollaczekKhinchine, Mg1Queue,
    ::testing::Values(MgCase{"Deterministic", "M/D/1 rho 0.75", {.kind = Service::Kind::kDeterministic, .mean = 1}},
                      MgCase{"Uniform", "M/U(0,2)/1 rho 0.75", {.kind = Service::Kind::kUniform, .mean = 1}},
                      MgCase{"Erlang2", "M/E2/1 rho 0.75", {.kind = Service::Kind::kErlang, .mean = 1, .phases = 2}}),
    [](const auto& p) { return std::string(p.param.label); });

// ---------------------------------------------------------------------------
// Two priority classes at one server. Class 1 (priority 2, served first):
// lambda1 = 0.5, exponential services of mean 0.5 (rho1 = 0.25); class 2
// (priority 1): lambda2 = 0.5, mean 1 (rho2 = 0.5); rho = 0.75. With classes
// ordered from the highest priority, sigma_k = rho_1 + ... + rho_k.

constexpr double kLambda1 = 0.5, kMean1 = 0.5, kLambda2 = 0.5, kMean2 = 1;

struct TwoClasses {
  double lambda1 = kLambda1, mean1 = kMean1, lambda2 = kLambda2, mean2 = kMean2;
  Tally wait1{"Class 1 wait"}, wait2{"Class 2 wait"};
  Tally inSystem1{"Class 1 time in system"}, inSystem2{"Class 2 time in system"};

  void Start(Resource* r) {
    velk::Start(Arrivals(r, {.rate = lambda1, .arrivalStream = 1, .service = {.mean = mean1, .stream = 2},
                             .priority = 2, .wait = &wait1, .inSystem = &inSystem1}));
    velk::Start(Arrivals(r, {.rate = lambda2, .arrivalStream = 3, .service = {.mean = mean2, .stream = 4},
                             .priority = 1, .wait = &wait2, .inSystem = &inSystem2}));
    velk::Start(WarmUp(kWarmUp));
  }
};

// Non-preemptive (Cobham): a customer of class k waits for the residual
// service in progress, W0 = sum_i lambda_i E[S_i^2] / 2, for the work of its
// own and higher classes found waiting, and for the higher classes arriving
// while it waits:
//   W_k = W0 / ((1 - sigma_{k-1}) (1 - sigma_k)).
// The resource's own wait tally holds both classes: (lambda1 W1 + lambda2 W2) / lambda.
using TheoryPriorityQueue = Replications;

TEST_F(TheoryPriorityQueue, NonPreemptiveWaitsAreCobhams) {
  Resource server("Server", 1);
  TwoClasses classes;
  Figures figures;
  Model model;
  model.endTime = kWarmUp + kLength;
  model.start = [&] { classes.Start(&server); };
  model.collect = [&] {
    Collect(figures, {classes.wait1.Mean(), classes.wait2.Mean(), MeanOf("Server wait"), MeanOf("Server utilisation")});
  };
  ASSERT_TRUE(Run(model, kRuns, kSeed + 2));
  ASSERT_EQ(figures.size(), 4u);

  const double rho1 = kLambda1 * kMean1, rho2 = kLambda2 * kMean2;
  const double w0 = (kLambda1 * 2 * kMean1 * kMean1 + kLambda2 * 2 * kMean2 * kMean2) / 2;
  const double w1 = w0 / (1 - rho1), w2 = w0 / ((1 - rho1) * (1 - rho1 - rho2));
  ExpectHolds("non-preemptive class 1 (high) mean wait", figures[0], w1);
  ExpectHolds("non-preemptive class 2 (low) mean wait", figures[1], w2);
  ExpectHolds("non-preemptive both classes' mean wait", figures[2],
              (kLambda1 * w1 + kLambda2 * w2) / (kLambda1 + kLambda2));
  ExpectHolds("non-preemptive utilisation", figures[3], rho1 + rho2, 0.01);
}

// Preemptive resume: a class-k customer never sees the classes below it, so
// its time in the system is that of an M/G/1 of classes 1..k in which the
// higher classes also interrupt it. Until its service starts it waits for
// the work of classes 1..k in the system at its arrival, whose mean is
// R_k / (1 - sigma_k) with R_k = sum_{i<=k} lambda_i E[S_i^2] / 2 (the M/G/1
// mean work of those classes), stretched by the higher classes' arrivals
// meanwhile, each of which adds its busy period: a factor 1 / (1 - sigma_{k-1}).
// Its own service is stretched the same way. So
//   T_k = (1/mu_k) / (1 - sigma_{k-1}) + R_k / ((1 - sigma_{k-1}) (1 - sigma_k)),
// and class 1 alone is an M/M/1: T1 = (1/mu1) / (1 - rho1). The number in
// the queue (preempted customers among them) averages
// lambda1 T1 + lambda2 T2 - rho: those in the system less the one in service.
TEST_F(TheoryPriorityQueue, PreemptiveResumeTimesInSystemAreTheClassMeans) {
  Resource server("Server", 1, Preemption::Resume);
  TwoClasses classes;
  Figures figures;
  Model model;
  model.endTime = kWarmUp + kLength;
  model.start = [&] { classes.Start(&server); };
  model.collect = [&] {
    Collect(figures, {classes.inSystem1.Mean(), classes.inSystem2.Mean(), MeanOf("Server queue length"),
                      MeanOf("Server utilisation")});
  };
  ASSERT_TRUE(Run(model, kRuns, kSeed + 3));
  ASSERT_EQ(figures.size(), 4u);

  const double rho1 = kLambda1 * kMean1, rho2 = kLambda2 * kMean2, rho = rho1 + rho2;
  const double r1 = kLambda1 * 2 * kMean1 * kMean1 / 2, r2 = r1 + kLambda2 * 2 * kMean2 * kMean2 / 2;
  const double t1 = kMean1 + r1 / (1 - rho1);
  const double t2 = kMean2 / (1 - rho1) + r2 / ((1 - rho1) * (1 - rho));
  ASSERT_NEAR(t1, kMean1 / (1 - rho1), 1e-12);
  ExpectHolds("preemptive class 1 (high) mean time in system", figures[0], t1);
  ExpectHolds("preemptive class 2 (low) mean time in system", figures[1], t2);
  ExpectHolds("preemptive mean queue length", figures[2], kLambda1 * t1 + kLambda2 * t2 - rho);
  ExpectHolds("preemptive utilisation", figures[3], rho, 0.01);
}

// Preemptive resume at two servers, both classes with exponential services
// of mean 1: whatever the order of service, the number in the system is then
// the birth-death process of an M/M/2 at lambda1 + lambda2, and class 1,
// which never sees class 2, an M/M/2 at lambda1 alone. So by Little
// T1 = L(lambda1) / lambda1 and T2 = (L(lambda1 + lambda2) - L(lambda1)) / lambda2,
// with L = lambda Wq + lambda / mu from Erlang C. Here the preemption must
// pick, among two holders, one of the lower class.
double MmcInSystem(int c, double lambda, double mu) {
  return lambda * ErlangC(c, lambda / mu) / (c * mu - lambda) + lambda / mu;
}

TEST_F(TheoryPriorityQueue, PreemptiveResumeAtTwoServersKeepsEachClassAnMmc) {
  Resource servers("Servers", 2, Preemption::Resume);
  TwoClasses classes;
  classes.lambda1 = 0.5;
  classes.mean1 = 1;
  classes.lambda2 = 1;
  classes.mean2 = 1;
  Figures figures;
  Model model;
  model.endTime = kWarmUp + kLength;
  model.start = [&] { classes.Start(&servers); };
  model.collect = [&] {
    Collect(figures, {classes.inSystem1.Mean(), classes.inSystem2.Mean(), MeanOf("Servers utilisation")});
  };
  ASSERT_TRUE(Run(model, kRuns, kSeed + 5));
  ASSERT_EQ(figures.size(), 3u);

  const double l1 = MmcInSystem(2, 0.5, 1), l = MmcInSystem(2, 1.5, 1);
  ExpectHolds("preemptive M/M/2 class 1 mean time in system", figures[0], l1 / 0.5);
  ExpectHolds("preemptive M/M/2 class 2 mean time in system", figures[1], (l - l1) / 1);
  ExpectHolds("preemptive M/M/2 utilisation", figures[2], 0.75, 0.01);
}

// ---------------------------------------------------------------------------
// A tandem of two single servers (a Jackson network): Poisson arrivals at
// rate lambda, exponential services at each station in turn. By the product
// form (Burke's theorem: the first station's departures are Poisson too)
// each station is an M/M/1 of its own with the same lambda: Wq_i =
// rho_i / (mu_i - lambda), and the mean time in the system is
// sum_i 1 / (mu_i - lambda).

Process TandemCustomer(Resource* first, Resource* second, Tally* inSystem) {
  const double arrived = TNOW;
  co_await first->Seize();
  co_await Hold(Stream(2).Exponential(0.7));
  first->Release();
  co_await second->Seize();
  co_await Hold(Stream(3).Exponential(0.75));
  second->Release();
  inSystem->Add(TNOW - arrived);
}

Process TandemArrivals(Resource* first, Resource* second, Tally* inSystem) {
  for (;;) {
    co_await Hold(Stream(1).Exponential(1.0));
    Start(TandemCustomer(first, second, inSystem));
  }
}

using TheoryTandemLine = Replications;

TEST_F(TheoryTandemLine, EachStationIsAnMm1AndTheTimesInSystemAdd) {
  constexpr double lambda = 1, mu1 = 1 / 0.7, mu2 = 1 / 0.75;
  Resource first("Station 1", 1), second("Station 2", 1);
  Tally inSystem("Time in system");
  Figures figures;
  Model model;
  model.endTime = kWarmUp + kLength;
  model.start = [&] {
    Start(TandemArrivals(&first, &second, &inSystem));
    Start(WarmUp(kWarmUp));
  };
  model.collect = [&] {
    Collect(figures, {inSystem.Mean(), MeanOf("Station 1 wait"), MeanOf("Station 2 wait"),
                      MeanOf("Station 1 utilisation"), MeanOf("Station 2 utilisation")});
  };
  ASSERT_TRUE(Run(model, kRuns, kSeed + 4));
  ASSERT_EQ(figures.size(), 5u);

  ExpectHolds("tandem mean time in system", figures[0], 1 / (mu1 - lambda) + 1 / (mu2 - lambda));
  ExpectHolds("tandem station 1 mean wait", figures[1], (lambda / mu1) / (mu1 - lambda));
  ExpectHolds("tandem station 2 mean wait", figures[2], (lambda / mu2) / (mu2 - lambda));
  ExpectHolds("tandem station 1 utilisation", figures[3], lambda / mu1, 0.01);
  ExpectHolds("tandem station 2 utilisation", figures[4], lambda / mu2, 0.01);
}

}  // namespace
}  // namespace velk::theory
