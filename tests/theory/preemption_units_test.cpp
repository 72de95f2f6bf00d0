// Preemptive resume with requests of more than one unit: two cases, each a
// small run whose times follow from the rules of process/resource.hpp by
// hand. Preempting each grant on its own would queue and resume the holder
// twice (the second resume going on with a coroutine that has ended: a
// use-after-free), and a unit freed beyond the request's need would stay
// idle until the next Release.
#include <gtest/gtest.h>

#include "replications.hpp"
#include "velk.hpp"

namespace velk::theory {
namespace {

using TheoryPreemptionOfUnits = Replications;

// A holder of two grants of one resource (two Seize of one unit each),
// preempted for both by one request of two units.
Process TwoGrantsHolder(Resource* r, double* done) {
  co_await r->Seize(0, 1);
  co_await r->Seize(0, 1);
  co_await Hold(10);
  r->Release(2);
  *done = TNOW;
}

Process TwoUnitsAtOnce(Resource* r, double at, double priority, double* done) {
  co_await Hold(at);
  co_await r->Seize(priority, 2);
  co_await Hold(1);
  r->Release(2);
  *done = TNOW;
}

// At 1 the request of priority 1 for both units preempts the holder, 9 of
// its 10 left; at 2 it gives them back and the holder goes on with those 9,
// to 11.
//
// The holder is preempted once, for both grants: queued once, granted once
// at 2 and resumed once.
TEST_F(TheoryPreemptionOfUnits, AHolderOfTwoGrantsIsPreemptedOnce) {
  Resource r("Machines", 2, Preemption::Resume);
  double low = -1, high = -1;
  long inUse = -1, queued = -1, live = -1;
  Model model;
  model.endTime = 100;
  model.start = [&] {
    Start(TwoGrantsHolder(&r, &low));
    Start(TwoUnitsAtOnce(&r, 1, 1, &high));
  };
  model.collect = [&] {
    inUse = r.InUse();
    queued = r.QueueLength();
    live = LiveProcesses();
  };
  ASSERT_TRUE(Run(model, 1, 1));
  EXPECT_EQ(high, 2);
  EXPECT_EQ(low, 11);
  EXPECT_EQ(inUse, 0);
  EXPECT_EQ(queued, 0);
  EXPECT_EQ(live, 0);
}

// A holder of both units that is not in a Hold when a request of priority 1
// comes (it waits for an event code first), so that request waits.
Process HolderThatWaitsFirst(Resource* r, std::int16_t code) {
  co_await r->Seize(0, 2);
  co_await WaitFor(code);
  co_await Hold(10);
  r->Release(2);
}

Process OneUnit(Resource* r, double at, double priority, double* wait) {
  co_await Hold(at);
  const double asked = TNOW;
  co_await r->Seize(priority, 1);
  *wait = TNOW - asked;
  co_await Hold(1);
  r->Release();
}

// The holder takes both units at 0 and its Hold starts at 2. The request of
// priority 1 at 1 waits: the holder is not in a Hold then. At 3 a request of
// priority 5 for one unit preempts the holder, whose grant is of both units:
// it takes one, and the other is free while the request of priority 1, at
// the head of the queue (before the preempted holder, of priority 0), asks
// for one. It is granted at 3, a wait of 2.
//
// The free unit goes to the queue at once, not at the next Release (at 4).
TEST_F(TheoryPreemptionOfUnits, AUnitThatAPreemptionFreesBeyondTheRequestGoesToTheQueue) {

  constexpr std::int16_t kGo = 9;
  Resource r("Machines", 2, Preemption::Resume);
  double waitOfMiddle = -1, waitOfHigh = -1;
  Model model;
  model.endTime = 100;
  model.start = [&] {
    SCHEDUL(kGo, 2);
    Start(HolderThatWaitsFirst(&r, kGo));
    Start(OneUnit(&r, 1, 1, &waitOfMiddle));
    Start(OneUnit(&r, 3, 5, &waitOfHigh));
  };
  ASSERT_TRUE(Run(model, 1, 1));
  EXPECT_EQ(waitOfHigh, 0);
  EXPECT_EQ(waitOfMiddle, 2);
}

}  // namespace
}  // namespace velk::theory
