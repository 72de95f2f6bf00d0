// The accounted heap: free places taken again (the most recently freed of a
// size first), neighbours merged so that a larger request fits, the top
// given back, and the address texts of the objects charged to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/memory_budget.hpp"
#include "test_names.hpp"

namespace velk {
namespace {

using Offset = std::optional<std::uint32_t>;

// One request of a scenario: size > 0 allocates, size < 0 releases the
// place the allocation of step -size - 1 got (a size of 0 has no use here).
struct Step {
  int size;
  Offset want;  // for an allocation; empty when it must not fit
};

struct BudgetCase {
  const char* name;
  std::uint32_t budget;
  std::vector<Step> steps;
  std::uint32_t free;  // at the end
};

void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

class Budget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(Budget, GivesEachRequestItsPlace) {
  const BudgetCase& c = GetParam();
  MemoryBudget b(c.budget);
  std::vector<std::uint32_t> at(c.steps.size()), size(c.steps.size());
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    const Step& s = c.steps[i];
    if (s.size > 0) {
      const std::uint32_t before = b.Free();
      const Offset got = b.Allocate(static_cast<std::uint32_t>(s.size));
      EXPECT_EQ(got, s.want);
      EXPECT_EQ(b.Free(), got ? before - static_cast<std::uint32_t>(s.size) : before);
      if (got) at[i] = *got;
      size[i] = static_cast<std::uint32_t>(s.size);
    } else {
      const std::size_t k = static_cast<std::size_t>(-s.size - 1);
      b.Release(at[k], size[k]);
    }
  }
  EXPECT_EQ(b.Free(), c.free);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, Budget,
    ::testing::Values(
        BudgetCase{"fills from the bottom until nothing fits", 60, {{24, 0}, {24, 24}, {24, {}}, {12, 48}, {1, {}}}, 0},
        BudgetCase{"the most recently freed of a size comes first",
                   1000,
                   {{24, 0}, {24, 24}, {24, 48}, {24, 72}, {-1, {}}, {-3, {}}, {24, 48}, {24, 0}, {24, 96}},
                   1000 - 5 * 24},
        // Two 24-byte neighbours freed: a request of 48 fits once they are
        // merged into one place of exactly that size.
        BudgetCase{"neighbours merge into a place of their joint size",
                   96,
                   {{24, 0}, {24, 24}, {24, 48}, {24, 72}, {-2, {}}, {-3, {}}, {48, 24}},
                   0},
        // The place freed last lies at the top; merged with the one below it
        // the whole budget is free again.
        BudgetCase{"places that merge with the top give it back",
                   48,
                   {{24, 0}, {24, 24}, {-1, {}}, {-2, {}}, {48, 0}},
                   0},
        // A size that found no place fails until something is released;
        // a release lets a merge join what is free.
        BudgetCase{"a size that did not fit fits after a release that joins places",
                   96,
                   {{24, 0}, {24, 24}, {24, 48}, {24, 72}, {48, {}}, {-2, {}}, {48, {}}, {-3, {}}, {48, 24}},
                   0},
        BudgetCase{"a smaller size still fits after a larger one failed",
                   72,
                   {{24, 0}, {24, 24}, {24, 48}, {-2, {}}, {48, {}}, {12, 24}, {12, 36}, {1, {}}},
                   0},
        BudgetCase{"a larger place is split, the rest stays free",
                   300,
                   {{100, 0}, {100, 100}, {100, 200}, {-2, {}}, {60, 100}, {40, 160}, {1, {}}},
                   0},
        BudgetCase{"small places taken from a larger small one",
                   36,
                   {{24, 0}, {12, 24}, {-1, {}}, {12, 0}, {12, 12}, {1, {}}},
                   0},
        // The last place freed goes back to the top; the first, apart from
        // it, stays a place of its own, taken once the top is used up.
        BudgetCase{"places apart do not merge",
                   72,
                   {{24, 0}, {24, 24}, {24, 48}, {-1, {}}, {-3, {}}, {48, {}}, {24, 48}, {24, 0}},
                   0}),
    test_names::ByName{});

TEST(Budget, ResetForgetsEveryPlace) {
  MemoryBudget b(100);
  ASSERT_EQ(b.Allocate(60), Offset(0));
  b.Reset(50);
  EXPECT_EQ(b.Budget(), 50u);
  EXPECT_EQ(b.Free(), 50u);
  EXPECT_EQ(b.Allocate(50), Offset(0));
}

// The objects of the framework charge the global heap: their address texts
// follow their places, freed places are taken again, and an object never
// charged shows no address.
TEST(AddressTexts, FollowThePlacesOfTheObjects) {
  struct Object : Accounted {};
  Heap.Reset(1024);
  EXPECT_EQ(AddressText(0u), "0000:0000");
  EXPECT_EQ(AddressText(0x00ABCDEFu), "00AB:CDEF");
  EXPECT_EQ(AddressText(nullptr), "0000:0000");
  auto a = std::make_unique<Object>(), b = std::make_unique<Object>(), c = std::make_unique<Object>();
  EXPECT_EQ(AddressText(a.get()), "0000:0000");  // nothing charged yet
  ASSERT_TRUE(a->Charge(kListBytes));
  ASSERT_TRUE(b->Charge(kEntryBytes));
  ASSERT_TRUE(c->Charge(kAttributeBytes));
  EXPECT_EQ(AddressText(a.get()), "0010:0000");
  EXPECT_EQ(AddressText(b.get()), "0010:0008");
  EXPECT_EQ(AddressText(c.get()), "0010:0020");
  EXPECT_EQ(FreeMemory(), 1024u - 44u);
  b.reset();
  EXPECT_EQ(FreeMemory(), 1024u - 20u);
  auto d = std::make_unique<Object>();
  ASSERT_TRUE(d->Charge(kEntryBytes));
  EXPECT_EQ(AddressText(d.get()), "0010:0008");
  // A charge that does not fit leaves the object without a place.
  auto big = std::make_unique<Object>();
  EXPECT_FALSE(big->Charge(2048));
  EXPECT_EQ(AddressText(big.get()), "0000:0000");
  a.reset();
  c.reset();
  d.reset();
  big.reset();
  EXPECT_EQ(FreeMemory(), 1024u);
  Heap.Reset(kMemoryBudget);
}

}  // namespace
}  // namespace velk
