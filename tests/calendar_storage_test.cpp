// How the calendar keeps its entries: times and attribute values as 6-byte
// reals in their 48 bits, attribute nodes inside the entry or beside it,
// each node's budget place given back in list order before the entry's, the
// scheduling sequence renumbered before it outgrows 32 bits, and the index
// built anew from the list after entries were taken off in list order.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/memory_budget.hpp"
#include "calendar/calendar_list.hpp"
#include "calendar/event_calendar.hpp"
#include "calendar/packed_real.hpp"
#include "executive/run_driver.hpp"
#include "sim/sim_common.hpp"

namespace velk {
namespace {

TEST(PackedRealTest, KeepsEverySixByteRealExactly) {
  std::uint64_t state = 7;
  auto draw = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state;
  };
  for (int i = 0; i < 2000000; ++i) {
    // Doubles of every exponent, rounded to 6-byte reals as a store does.
    const double x = Round48(std::bit_cast<double>(draw()));
    if (std::isnan(x)) continue;
    const PackedReal p = x;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(double(p)), std::bit_cast<std::uint64_t>(x)) << x;
  }
  const double edges[] = {0.0, kReal48Max, -kReal48Max, std::ldexp(1.0, -128), -std::ldexp(1.0, -128), 1.0E11, -2.5};
  for (double x : edges) {
    EXPECT_EQ(double(PackedReal(x)), x) << x;
  }
  EXPECT_EQ(double(PackedReal(std::numeric_limits<double>::infinity())), kReal48Max);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(double(PackedReal(-0.0))), 0u);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(double(PackedReal(nan))));
  EXPECT_TRUE(std::signbit(double(PackedReal(-nan))));
}

class EntryStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCalendar();
    ResetSimCommon();
    Heap.Reset(kMemoryBudget);
    SetProjectDefaults();
    INITRUN();
  }
  void TearDown() override {
    ResetCalendar();
    ResetSimCommon();
  }

  static std::vector<CalendarEntry*> Entries() {
    std::vector<CalendarEntry*> v;
    Sim.CalendarPtr->ForEach([&](CalendarEntry* e) { v.push_back(e); });
    return v;
  }
};

// One entry's attribute nodes, however their places came: the values in
// list order, and the places given back, the nodes first to last and then
// the entry.
struct NodeCase {
  const char* name;
  std::vector<double> values;   // attributes 1..n as scheduled
  std::vector<int> takenFirst;  // sizes taken and given back before, to scatter the places
};

class CalendarNodes : public EntryStorage, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(CalendarNodes, GiveBackTheirValuesAndTheirPlacesInListOrder) {
  const NodeCase& c = GetParam();
  std::vector<std::uint32_t> taken;
  for (int size : c.takenFirst) taken.push_back(*Heap.Allocate(static_cast<std::uint32_t>(size)));
  for (std::size_t k = 0; k < taken.size(); ++k) Heap.Release(taken[k], static_cast<std::uint32_t>(c.takenFirst[k]));
  // Where the entry and its nodes will be: the places the budget gives next.
  MemoryBudget probe = Heap;
  const std::uint32_t entryAt = *probe.Allocate(kEntryBytes);
  std::vector<std::uint32_t> nodeAt;  // in list order: attribute n first
  for (std::size_t k = 0; k < c.values.size(); ++k) nodeAt.push_back(*probe.Allocate(kAttributeBytes));

  Sim.NumAttributes = static_cast<std::uint16_t>(c.values.size());
  SCHEDUL(3, 1.0, std::span<const double>(c.values));
  CalendarEntry* e = Entries().at(0);
  EXPECT_EQ(e->Address(), kHeapOrigin + entryAt);
  const AttributeList list = e->AttrList();
  ASSERT_EQ(list.Count(), c.values.size());
  for (std::size_t k = 0; k < c.values.size(); ++k) {
    const double want = Real(c.values[c.values.size() - 1 - k]);
    const double got = list.Value(static_cast<std::uint32_t>(k));
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(got)) << "node " << k;
    else
      EXPECT_EQ(got, want) << "node " << k;
  }

  const std::uint32_t freeBefore = FreeMemory();
  AttributeArray got{"got"};
  std::int16_t code = 0;
  REMOVE(e, code, got);
  EXPECT_EQ(FreeMemory(), freeBefore + kEntryBytes + kAttributeBytes * c.values.size());
  // As the nodes given back first to last and then the entry leave it: the
  // budget hands out the same places in the same order.
  for (std::uint32_t at : nodeAt) probe.Release(at, kAttributeBytes);
  probe.Release(entryAt, kEntryBytes);
  for (std::uint32_t size : {kEntryBytes, kAttributeBytes, kAttributeBytes, kAttributeBytes, kEntryBytes, kListBytes})
    EXPECT_EQ(Heap.Allocate(size), probe.Allocate(size)) << size;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CalendarNodes,
    ::testing::Values(NodeCase{"none", {}, {}}, NodeCase{"one", {2.5}, {}},
                      NodeCase{"two_in_a_row", {1.5, -7.25}, {}},
                      // Places given back as an entry and its two nodes are:
                      // the nodes come in the other order.
                      NodeCase{"two_swapped", {1.5, -7.25}, {24, 12, 12, 8}},
                      NodeCase{"two_apart", {4.0, 5.0}, {12, 24}},
                      NodeCase{"two_with_a_nan", {std::numeric_limits<double>::quiet_NaN(), 1.0}, {}},
                      NodeCase{"three", {1.0, 2.0, 3.0}, {}},
                      NodeCase{"three_apart", {1.0, 2.0, 3.0}, {12, 24, 12, 8}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(EntryStorage, EqualTimesKeepTheirOrderWhenTheSequenceIsRenumbered) {
  Sim.CalendarPtr->SkipSequencesTo(0xFFFFFFFFu - 3);
  for (std::int16_t code = 1; code <= 8; ++code) SCHEDUL(code, code % 2 == 0 ? 2.0 : 1.0);
  for (double time : {1.0, 2.0}) {
    Real t;
    NEXTEVENTS(t);
    EXPECT_EQ(double(t), time);
    ASSERT_EQ(Sim.nsim, 4);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(Sim.SimultaneousEvents(k)->EventCode, 2 * k - (time == 1.0 ? 1 : 0));
    AttributeArray got{"got"};
    std::int16_t code = 0;
    for (int k = 1; k <= 4; ++k) REMOVE(Sim.SimultaneousEvents(k), code, got);
  }
}

TEST_F(EntryStorage, TakingOffInListOrderLeavesTheIndexRightAndTiesInOrder) {
  // Times that fall back and forth, so that the first on the list is seldom
  // at the top of the index.
  for (int k = 0; k < 2000; ++k) SCHEDUL(static_cast<std::int16_t>(k), double((k * 7919) % 1000));
  AttributeArray got{"got"};
  std::int16_t code = 0;
  for (int k = 0; k < 1500; ++k) REMOVE(Sim.CalendarPtr->First(), code, got);
  SCHEDUL(-1, 999.0);
  // What is left, the earliest first and equal times in list order.
  std::vector<std::pair<double, int>> want;
  for (CalendarEntry* e : Entries()) want.emplace_back(double(e->XTime), e->EventCode);
  std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<double, int>> released;
  while (Sim.CalendarPtr->Count() > 0) {
    Real t;
    NEXTEVENTS(t);
    ASSERT_GT(Sim.nsim, 0);
    for (int k = 1; k <= Sim.nsim; ++k) {
      released.emplace_back(double(t), Sim.SimultaneousEvents(k)->EventCode);
      REMOVE(Sim.SimultaneousEvents(k), code, got);
    }
  }
  EXPECT_EQ(released, want);
}

// Schedules and releases of entries with 0 to 3 attributes, taken off in
// an order of their own: each entry is where a budget that is given the
// places back as the calendar gives them (the nodes first to last, then the
// entry) puts it, FreeMemory follows that budget at every step, and at the
// end both hand out the same places in the same order.
TEST_F(EntryStorage, PlacesAndFreeMemoryFollowTheBudgetThroughSchedulesAndReleases) {
  struct Pending {
    CalendarEntry* entry;
    std::uint32_t entryAt;
    std::vector<std::uint32_t> nodeAt;  // in list order
  };
  MemoryBudget shadow = Heap;
  std::vector<Pending> pending;
  std::uint32_t state = 1;
  auto draw = [&](std::uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  AttributeArray got{"got"};
  std::int16_t code = 0;
  Sim.NumAttributes = 3;
  for (int step = 0; step < 600; ++step) {
    if (pending.empty() || (pending.size() < 8 && draw(3) != 0)) {
      std::vector<double> values(draw(4));
      for (std::size_t k = 0; k < values.size(); ++k) values[k] = step + 0.25 * double(k);
      Pending p{nullptr, *shadow.Allocate(kEntryBytes), {}};
      for (std::size_t k = 0; k < values.size(); ++k) p.nodeAt.push_back(*shadow.Allocate(kAttributeBytes));
      p.entry = EventCalendar::EntryAt(ScheduleEntry(1, 1.0 + draw(5), std::span<const double>(values)));
      ASSERT_EQ(p.entry->Address(), kHeapOrigin + p.entryAt) << "step " << step;
      pending.push_back(p);
    } else {
      const std::size_t j = draw(static_cast<std::uint32_t>(pending.size()));
      const Pending p = pending[j];
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(j));
      REMOVE(p.entry, code, got);
      for (std::uint32_t at : p.nodeAt) shadow.Release(at, kAttributeBytes);
      shadow.Release(p.entryAt, kEntryBytes);
    }
    ASSERT_EQ(FreeMemory(), shadow.Free()) << "step " << step;
  }
  for (int k = 0; k < 24; ++k) EXPECT_EQ(Heap.Allocate(kAttributeBytes), shadow.Allocate(kAttributeBytes)) << k;
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Heap.Allocate(kEntryBytes), shadow.Allocate(kEntryBytes)) << k;
}

TEST_F(EntryStorage, RemoveClearsOnlyThePlacesItMayHaveWritten) {
  AttributeArray got{"got"};
  got.Fill(9.0);
  int written = kMaxAttributes;
  std::int16_t code = 0;
  Sim.NumAttributes = 3;
  SCHEDUL(1, 1.0, {1.0, 2.0, 3.0});
  SCHEDUL(2, 2.0, {4.0});
  REMOVE(Sim.CalendarPtr->First(), code, got, written);
  EXPECT_EQ(written, 3);
  for (int i = 1; i <= kMaxAttributes; ++i) EXPECT_EQ(double(got(i)), i <= 3 ? i : 0.0) << i;
  got(50) = 5.0;  // not REMOVE's: stays
  REMOVE(Sim.CalendarPtr->First(), code, got, written);
  EXPECT_EQ(double(got(1)), 0.0);
  EXPECT_EQ(double(got(2)), 0.0);
  EXPECT_EQ(double(got(3)), 4.0);
  EXPECT_EQ(double(got(50)), 5.0);
}

}  // namespace
}  // namespace velk
