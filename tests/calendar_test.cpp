// The event calendar: the circular list's delete, the scan for the earliest
// entries, the ranking of simultaneous entries, taking an entry off with its
// attributes, the calendar dump, and the scheduling operation's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/memory_budget.hpp"
#include "base/runtime_error.hpp"
#include "base/text_file.hpp"
#include "calendar/calendar_list.hpp"
#include "calendar/event_calendar.hpp"
#include "executive/control.hpp"
#include "executive/run_driver.hpp"
#include "program_end.hpp"
#include "report_fixture.hpp"
#include "reports/calendar_dump.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"
#include "test_names.hpp"

namespace velk {
namespace {

using report_test::StringOut;
using test_files::ReadFile;

const std::string kNotice7 =
    " *** VELK PROCESSOR ERROR 0007 ***\r\n     SUB: RECOVERATTRIBUTES -- TOO MANY ATTRIBUTES\r\n";

// ---------------------------------------------------------------------------
// The list itself, with entries that carry their event code as a name.

class CalendarList : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int v = 1; v <= 3; ++v) {
      nodes_.push_back(std::make_unique<CalendarEntry>());
      nodes_.back()->EventCode = std::int16_t(v);
    }
  }
  // Unlinked nodes stay owned by the test; the list must not destroy them.
  void TearDown() override {
    for (auto& n : nodes_) list_.Delete(n.get());
  }
  void AppendAll() {
    for (auto& n : nodes_) list_.Append(n.get());
  }
  // The values first to last, after checking that the list is circular.
  std::vector<int> Values() {
    std::vector<int> v;
    list_.ForEach([&](Node* n) { v.push_back(int(n->EventCode)); });
    if (list_.Last() != nullptr) {
      EXPECT_EQ(list_.Last()->Successor(), list_.First());
    }
    EXPECT_EQ(list_.Count(), v.size());
    return v;
  }

  EventCalendar list_;
  std::vector<std::unique_ptr<CalendarEntry>> nodes_;
};

struct DeleteCase {
  const char* name;
  std::vector<int> remove;  // values of the nodes to delete, in turn
  std::vector<int> left;
};

class CalendarListDelete : public CalendarList, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(CalendarListDelete, UnlinksOnlyTheGivenNode) {
  AppendAll();
  for (int v : GetParam().remove) list_.Delete(nodes_[v - 1].get());
  EXPECT_EQ(Values(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Cases, CalendarListDelete,
                         ::testing::Values(DeleteCase{"first", {1}, {2, 3}}, DeleteCase{"middle", {2}, {1, 3}},
                                           DeleteCase{"last", {3}, {1, 2}},
                                           DeleteCase{"last_then_new_last", {3, 2}, {1}},
                                           DeleteCase{"twice", {2, 2}, {1, 3}},
                                           DeleteCase{"all", {2, 3, 1}, {}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CalendarList, DeletingTheOnlyNodeEmptiesTheList) {
  list_.Append(nodes_[0].get());
  EXPECT_EQ(list_.First(), nodes_[0].get());
  EXPECT_EQ(nodes_[0]->Successor(), nodes_[0].get());
  EXPECT_EQ(list_.Next(nodes_[0].get()), nullptr);
  list_.Delete(nodes_[0].get());
  EXPECT_EQ(list_.Count(), 0u);
  EXPECT_EQ(list_.First(), nullptr);
  EXPECT_EQ(list_.Last(), nullptr);
  // The list can be used again afterwards.
  list_.Append(nodes_[1].get());
  EXPECT_EQ(Values(), std::vector<int>{2});
}

TEST_F(CalendarList, ANodeNotOnTheListChangesNothing) {
  list_.Delete(nodes_[2].get());  // empty list
  EXPECT_EQ(list_.Count(), 0u);
  list_.Append(nodes_[0].get());
  list_.Append(nodes_[1].get());
  list_.Delete(nodes_[2].get());
  EXPECT_EQ(Values(), (std::vector<int>{1, 2}));
}

TEST_F(CalendarList, ForEachLetsTheProcedureDestroyTheNodeItIsGiven) {
  EventCalendar owned;
  for (int v = 1; v <= 4; ++v) {
    auto* n = new CalendarEntry;
    n->EventCode = std::int16_t(v);
    owned.Append(n);
  }
  std::vector<int> seen;
  owned.ForEach([&](Node* n) {
    seen.push_back(int(n->EventCode));
    owned.Delete(n);
    delete n;
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(owned.Count(), 0u);
}

// ---------------------------------------------------------------------------
// The calendar routines, on the calendar of a run initialisation.

class Calendar : public report_test::ReportFixture {
 protected:
  Calendar()
      : ReportFixture({.dirStem = "velk_cal", .today = {1990, 6, 15}, .now = {9, 30},
                       .reportName = "T.RPT", .dataName = "T.DAT"}) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportFixture::SetUp());
    Begin(kMemoryBudget);
  }

  // A fresh program start with the given memory budget: the calendar object
  // takes the first 8 bytes, so the first entry is at budget offset 8.
  static void Begin(std::uint32_t budget) {
    const bool indexed = CalendarIndexInUse();  // the case's choice stays
    ResetCalendar();
    UseCalendarIndex(indexed);
    ResetSimCommon();
    Heap.Reset(budget);
    RprtFileName = "T.RPT";
    DataFileName = "T.DAT";
    PROJECTDEFAULTS();
    INITRUN();
  }

  // Schedules an event at time x as if the clock stood at s.
  static void At(std::int16_t code, double x, double s, std::initializer_list<double> attrs = {}) {
    const double keep = Sim.TNOW;
    Sim.TNOW = s;
    SCHEDUL(code, x - s, attrs);
    Sim.TNOW = keep;
  }

  static std::vector<CalendarEntry*> Entries() {
    std::vector<CalendarEntry*> v;
    Sim.CalendarPtr->ForEach([&](Node* n) { v.push_back(static_cast<CalendarEntry*>(n)); });
    return v;
  }

  // Runs f, which must end the program through the error report, and gives
  // back the report file.
  template <class F>
  std::string ErrorReportOf(F f) {
    if (EndStatusOf(f) == -1) ADD_FAILURE() << "the program did not end";
    EXPECT_FALSE(ReportFile.IsOpen());
    return ReadFile(dir_ / "T.RPT");
  }
};

TEST_F(Calendar, SchedulingRecordsTheTimesAndCountsTheEvent) {
  Sim.TNOW = 1.5;
  SCHEDUL(12, 2.25);
  SCHEDUL(-3, 0.0);
  const auto e = Entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0]->EventCode, 12);
  EXPECT_EQ(double(e[0]->XTime), 3.75);
  EXPECT_EQ(double(e[0]->STime), 1.5);
  EXPECT_EQ(e[0]->AttrList(), nullptr);
  EXPECT_EQ(e[1]->EventCode, -3);
  EXPECT_EQ(double(e[1]->XTime), 1.5);
  EXPECT_EQ(Sim.EventsScheduled, 2);
}

// The earliest entries are found the same way whether the calendar keeps
// its time index or is scanned in full.
class CalendarScan : public Calendar, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Calendar::SetUp();
    UseCalendarIndex(GetParam());
    Begin(kMemoryBudget);
  }
};

TEST_P(CalendarScan, EmptyCalendarGivesTheFarTimeAndNoEntries) {
  Real t = 7;
  Sim.nsim = 5;
  NEXTEVENTS(t);
  EXPECT_EQ(double(t), 1.0E11_r);
  EXPECT_EQ(Sim.nsim, 0);
}

TEST_P(CalendarScan, EarliestTimeIsFoundWithAllItsEntriesInCalendarOrder) {
  At(1, 5, 0);
  At(2, 3, 0);
  At(3, 7, 0);
  At(4, 3, 0);
  At(5, 3.0000001, 0);
  const auto e = Entries();
  Real t;
  NEXTEVENTS(t);
  EXPECT_EQ(double(t), 3.0);
  ASSERT_EQ(Sim.nsim, 2);
  EXPECT_EQ(Sim.SimultaneousEvents(1), e[1]);
  EXPECT_EQ(Sim.SimultaneousEvents(2), e[3]);
  // An earlier entry after equal ones starts the count again.
  At(6, 2, 0);
  NEXTEVENTS(t);
  EXPECT_EQ(double(t), 2.0);
  ASSERT_EQ(Sim.nsim, 1);
  EXPECT_EQ(Sim.SimultaneousEvents(1)->EventCode, 6);
  // Taking entries off brings the next time forward.
  AttributeArray got{"got"};
  std::int16_t code = 0;
  REMOVE(Sim.SimultaneousEvents(1), code, got);
  REMOVE(e[1], code, got);
  NEXTEVENTS(t);
  EXPECT_EQ(double(t), 3.0);
  ASSERT_EQ(Sim.nsim, 1);
  EXPECT_EQ(Sim.SimultaneousEvents(1), e[3]);
}

TEST_P(CalendarScan, EntriesBeyondTheFarTimeAreNeverFound) {
  struct {
    double time;
    int nsim;
  } const cases[] = {{1.0E11, 1}, {2.0E11, 0}, {1.0E20, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    Sim.CalendarPtr->Clear();
    At(1, c.time, 0);
    Real t;
    NEXTEVENTS(t);
    EXPECT_EQ(double(t), 1.0E11_r);
    EXPECT_EQ(Sim.nsim, c.nsim);
    if (c.nsim == 1 && Sim.nsim == 1) {
      EXPECT_EQ(Sim.SimultaneousEvents(1)->EventCode, 1);
    }
  }
}

TEST_P(CalendarScan, CountingGoesOnPastTheHundredStoredEntries) {
  At(999, 4.5, 0);
  for (int i = 1; i <= 101; ++i) At(std::int16_t(i), 4, 0);
  Real t;
  NEXTEVENTS(t);
  EXPECT_EQ(Sim.nsim, 101);
  ASSERT_NE(Sim.SimultaneousEvents(100), nullptr);
  EXPECT_EQ(Sim.SimultaneousEvents(1)->EventCode, 1);
  EXPECT_EQ(Sim.SimultaneousEvents(100)->EventCode, 100);
}

INSTANTIATE_TEST_SUITE_P(IndexOnAndOff, CalendarScan, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "indexed" : "scanned"); });

// Two entries at time 5: one scheduled at 1 with code 9, one at 3 with code 4.
struct RankCase {
  int ranking;
  int firstCode;
};

class CalendarRanking : public Calendar, public ::testing::WithParamInterface<RankCase> {};

TEST_P(CalendarRanking, TwoSimultaneousEntriesInEitherCalendarOrder) {
  for (bool earlyFirst : {true, false}) {
    Sim.CalendarPtr->Clear();
    if (earlyFirst) {
      At(9, 5, 1);
      At(4, 5, 3);
    } else {
      At(4, 5, 3);
      At(9, 5, 1);
    }
    Real t;
    NEXTEVENTS(t);
    ASSERT_EQ(Sim.nsim, 2);
    SORT(GetParam().ranking);
    EXPECT_EQ(Sim.SimultaneousEvents(1)->EventCode, GetParam().firstCode) << "early entry first: " << earlyFirst;
    EXPECT_EQ(Sim.SimultaneousEvents(2)->EventCode, 13 - GetParam().firstCode);
  }
}

INSTANTIATE_TEST_SUITE_P(Rankings, CalendarRanking,
                         ::testing::Values(RankCase{0, 9}, RankCase{1, 4}, RankCase{2, 4}, RankCase{3, 9}),
                         [](const auto& p) { return test_names::FromText(PriorityNames[p.param.ranking]); });

// The exchange sort compares pair j with every later pair k and swaps when
// they are out of order; equal keys can change places through a third entry.
struct SortCase {
  const char* name;
  int ranking;
  std::vector<int> keys;   // STime (FIFO, LIFO) or EventCode (LEF, HEF), in calendar order
  std::vector<int> order;  // calendar positions (from 0) in release order
};

class CalendarSort : public Calendar, public ::testing::WithParamInterface<SortCase> {};

TEST_P(CalendarSort, ExchangeSortGivesExactlyThisOrder) {
  const SortCase& c = GetParam();
  const bool byTime = c.ranking <= 1;
  for (std::size_t i = 0; i < c.keys.size(); ++i) {
    // The key under test varies, the other one stays the same for all.
    if (byTime)
      At(7, 10, c.keys[i]);
    else
      At(std::int16_t(c.keys[i]), 10, 0);
  }
  const auto e = Entries();
  Real t;
  NEXTEVENTS(t);
  ASSERT_EQ(Sim.nsim, int(c.keys.size()));
  SORT(c.ranking);
  for (std::size_t i = 0; i < c.order.size(); ++i)
    EXPECT_EQ(Sim.SimultaneousEvents(long(i) + 1), e[c.order[i]]) << "place " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalendarSort,
    ::testing::Values(
        // j=1: 2>2 no, 2>1 swap -> [c, b, a]; j=2: 2>2 no.
        SortCase{"LEF_three", 2, {2, 2, 1}, {2, 1, 0}},
        // [a3 b1 c3 d2]: j=1 swaps a,b -> [b a c d]; j=2: a3>c3 no, a3>d2 swap -> [b d c a].
        SortCase{"LEF_four", 2, {3, 1, 3, 2}, {1, 3, 2, 0}},
        SortCase{"FIFO_three", 0, {3, 3, 1}, {2, 1, 0}},
        // [a1 b1 c4 d1]: j=1: a<c swap -> [c b a d]; nothing after.
        SortCase{"LIFO_four", 1, {1, 1, 4, 1}, {2, 1, 0, 3}},
        SortCase{"HEF_four", 3, {1, 1, 5, 1}, {2, 1, 0, 3}},
        SortCase{"all_equal_stay", 3, {6, 6, 6}, {0, 1, 2}}),
    [](const auto& p) { return std::string(p.param.name); });

// An entry on the calendar whose attribute list holds these values in list order.
CalendarEntry* EntryWithNodes(std::int16_t code, const std::vector<double>& nodes) {
  auto* e = new CalendarEntry;
  e->Charge(kEntryBytes);
  e->EventCode = code;
  e->XTime = 1;
  for (double v : nodes) e->AppendAttribute(v);
  Sim.CalendarPtr->Append(e);
  return e;
}

struct RemoveCase {
  const char* name;
  int numAttributes;
  std::vector<double> nodes;
  std::vector<double> attributes;  // 1, 2, ...; the rest 0
  bool notice;
};

class CalendarRemove : public Calendar, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(CalendarRemove, FirstNodeGoesToTheHighestPlace) {
  const RemoveCase& c = GetParam();
  Sim.NumAttributes = std::uint16_t(c.numAttributes);
  EntryWithNodes(1, {});
  CalendarEntry* e = EntryWithNodes(42, c.nodes);
  EntryWithNodes(2, {});
  AttributeArray got{"got"};
  got.Fill(99.0);  // every place is cleared first
  std::int16_t code = 0;
  const std::uint32_t freeBefore = FreeMemory();
  REMOVE(e, code, got);
  EXPECT_EQ(code, 42);
  for (int i = 1; i <= kMaxAttributes; ++i) {
    const double want = i <= int(c.attributes.size()) ? c.attributes[i - 1] : 0.0;
    EXPECT_EQ(double(got(i)), want) << "attribute " << i;
  }
  EXPECT_EQ(console_, c.notice ? kNotice7 : "");
  // The entry is off the calendar and its storage is given back.
  const auto left = Entries();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0]->EventCode, 1);
  EXPECT_EQ(left[1]->EventCode, 2);
  EXPECT_EQ(FreeMemory(), freeBefore + kEntryBytes + kAttributeBytes * c.nodes.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalendarRemove,
    ::testing::Values(RemoveCase{"as_many", 3, {7, 8, 9}, {9, 8, 7}, false},
                      RemoveCase{"one_too_many", 3, {7, 8, 9, 10}, {9, 8, 7}, true},
                      RemoveCase{"fewer_fill_the_top", 5, {7, 8}, {0, 0, 0, 8, 7}, false},
                      RemoveCase{"none_wanted", 0, {7}, {}, true},
                      RemoveCase{"no_list", 4, {}, {}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// SCHEDUL's attributes as REMOVE gives them back, bit for bit: each value
// rounded to a 6-byte real once (a zero of either sign is +0, magnitudes
// beyond the format's the largest or 0), attribute j of n at place
// NumAttributes - n + j, every other place 0, and what REMOVE noted it may
// have written. Two attributes are the ones kept inside the entry.
struct ScheduledCase {
  const char* name;
  int numAttributes;
  std::vector<double> scheduled;  // attributes 1..n
  std::vector<double> want;       // places 1, 2, ...; the rest 0
  bool notice;
};

class CalendarScheduled : public Calendar, public ::testing::WithParamInterface<ScheduledCase> {};

TEST_P(CalendarScheduled, AttributesComeBackExactlyInTheirPlaces) {
  const ScheduledCase& c = GetParam();
  Sim.NumAttributes = std::uint16_t(c.numAttributes);
  SCHEDUL(1, 1.0, {9.0, 9.0});  // an entry before, so that this one is not the first
  SCHEDUL(7, 2.0, std::span<const double>(c.scheduled));
  CalendarEntry* e = Entries().at(1);
  AttributeArray got{"got"};
  got.Fill(99.0);
  std::int16_t code = 0;
  int written = kMaxAttributes;
  const std::uint32_t freeBefore = FreeMemory();
  REMOVE(e, code, got, written);
  EXPECT_EQ(code, 7);
  for (int i = 1; i <= kMaxAttributes; ++i) {
    const double want = i <= int(c.want.size()) ? c.want[i - 1] : 0.0;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(double(got(i))), std::bit_cast<std::uint64_t>(want))
        << "attribute " << i << ": " << double(got(i)) << " for " << want;
  }
  EXPECT_EQ(written, c.scheduled.empty() ? 0 : std::min(c.numAttributes, kMaxAttributes));
  EXPECT_EQ(console_, c.notice ? kNotice7 : "");
  EXPECT_EQ(FreeMemory(), freeBefore + kEntryBytes + kAttributeBytes * c.scheduled.size());
  ASSERT_EQ(Entries().size(), 1u);
}

const double kTenth = Real(0.1);
const double kSmallest = std::ldexp(1.0, -128);

INSTANTIATE_TEST_SUITE_P(
    Cases, CalendarScheduled,
    ::testing::Values(ScheduledCase{"none", 2, {}, {}, false},
                      ScheduledCase{"one_to_the_top_place", 2, {0.1}, {0.0, kTenth}, false},
                      ScheduledCase{"two_as_many", 2, {0.1, -3.75}, {kTenth, -3.75}, false},
                      ScheduledCase{"two_zeros_of_both_signs", 2, {-0.0, 0.0}, {0.0, 0.0}, false},
                      ScheduledCase{"two_beyond_the_range", 2, {1e300, -1e-300}, {kReal48Max, 0.0}, false},
                      ScheduledCase{"two_at_the_ends_of_the_range", 2, {-kSmallest, kReal48Max}, {-kSmallest, kReal48Max},
                                    false},
                      ScheduledCase{"two_to_higher_places", 5, {1.5, 2.5}, {0, 0, 0, 1.5, 2.5}, false},
                      ScheduledCase{"two_to_the_last_places", 100, {1.5, 2.5},
                                    [] {
                                      std::vector<double> v(100, 0.0);
                                      v[98] = 1.5;
                                      v[99] = 2.5;
                                      return v;
                                    }(),
                                    false},
                      ScheduledCase{"two_one_wanted", 1, {1.5, 2.5}, {2.5}, true},
                      ScheduledCase{"two_none_wanted", 0, {1.5, 2.5}, {}, true},
                      ScheduledCase{"three", 3, {1.0, -2.0, 0.1}, {1.0, -2.0, kTenth}, false},
                      ScheduledCase{"three_two_wanted", 2, {1.0, -2.0, 0.1}, {-2.0, kTenth}, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Calendar, AttributesComeBackInTheOrderTheyWereScheduled) {
  Sim.NumAttributes = 3;
  SCHEDUL(5, 1.0, {1.5, 2.5, 3.5});
  CalendarEntry* e = Entries().at(0);
  ASSERT_NE(e->AttrList(), nullptr);
  EXPECT_EQ(double(e->AttrList().Value(0)), 3.5);
  AttributeArray got{"got"};
  std::int16_t code = 0;
  REMOVE(e, code, got);
  EXPECT_EQ(double(got(1)), 1.5);
  EXPECT_EQ(double(got(2)), 2.5);
  EXPECT_EQ(double(got(3)), 3.5);
  EXPECT_EQ(Sim.CalendarPtr->Count(), 0u);
}

TEST_F(Calendar, RecoveringLeavesTheListAndTheLowerPlacesAlone) {
  Sim.NumAttributes = 4;
  CalendarEntry* e = EntryWithNodes(1, {7, 8});
  AttributeArray got{"got"};
  got.Fill(5.0);
  RECOVERATTRIBUTES(e->AttrList(), got);
  EXPECT_EQ(double(got(1)), 5.0);
  EXPECT_EQ(double(got(2)), 5.0);
  EXPECT_EQ(double(got(3)), 8.0);
  EXPECT_EQ(double(got(4)), 7.0);
  EXPECT_EQ(double(got(5)), 5.0);
  EXPECT_EQ(e->AttrList().Count(), 2u);
}

// ---------------------------------------------------------------------------
// The dump. The calendar object sits at budget offset 0 (0010:0000), so the
// first entry is at 0010:0008 and its attribute nodes follow it.

const std::string kDumpHead =
    "\r\n\r\n" + std::string(32, ' ') + "CALENDAR FILE DUMP AT:     2.5000000\r\n" + std::string(11, ' ') +
    "THIS ADDR        X-TIME  S-TIME EVENT  NEXT ADDR  ATTRIBUTES\r\n\r\n";

std::string Dump() {
  StringOut out;
  WriteCalendarDump(out);
  return out.text();
}

TEST_F(Calendar, DumpOfAnEmptyCalendarIsItsHeadingOnly) {
  Sim.TNOW = 2.5;
  Sim.DumpEntryCount = 9;
  EXPECT_EQ(Dump(), kDumpHead);
  EXPECT_EQ(Sim.DumpEntryCount, 0);
}

TEST_F(Calendar, DumpOfOneEntryPointsAtItself) {
  Sim.TNOW = 1.25;
  SCHEDUL(7, 2.0);
  Sim.TNOW = 2.5;
  const std::string line = std::string(10, ' ') + "$0010:0008     1    3.25    1.25     7 $0010:0008";
  EXPECT_EQ(line.size(), 59u);
  EXPECT_EQ(Dump(), kDumpHead + line + "\r\n");
  EXPECT_EQ(Sim.DumpEntryCount, 1);
}

TEST_F(Calendar, DumpWrapsFourteenAttributesOverThreeLines) {
  Sim.NumAttributes = 14;
  Sim.TNOW = 0.5;
  std::vector<double> attrs;
  for (int i = 1; i <= 14; ++i) attrs.push_back(i + 0.25);
  SCHEDUL(-12, 100.0, std::span<const double>(attrs));
  // The second entry follows the first one's 24 bytes and 14 nodes of 12:
  // offset 8 + 24 + 168 = 200 = 0xC8. It has no attribute list.
  Sim.TNOW = 1.0;
  SCHEDUL(12345, 1234.5);
  Sim.TNOW = 2.5;
  Sim.DumpEntryCount = 3;
  const std::string b59(59, ' ');
  std::string expected = kDumpHead;
  expected += std::string(10, ' ') + "$0010:0008     1  100.50    0.50   -12 $0010:00C8";
  expected += "      1.25      2.25      3.25      4.25      5.25      6.25\r\n";
  expected += b59 + "      7.25      8.25      9.25     10.25     11.25     12.25     13.25\r\n";
  expected += b59 + "     14.25\r\n";
  expected += std::string(10, ' ') + "$0010:00C8     2 1235.50    1.00 12345 $0010:0008\r\n";
  EXPECT_EQ(Dump(), expected);
  EXPECT_EQ(Sim.DumpEntryCount, 2);
  EXPECT_EQ(console_, "");
}

// ---------------------------------------------------------------------------
// Failures that end the program through the error report.

std::string Message(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += std::string(32, ' ') + l + "\r\n";
  return s;
}

std::string Figure(const std::string& figure, const char* text) {
  return std::string(32, ' ') + figure + "  " + text + "\r\n";
}

TEST_F(Calendar, NegativeDelayIsProcessorError1004) {
  SCHEDUL(1, 0.5);
  Sim.TNOW = 3;
  const std::string report = ErrorReportOf([] { SCHEDUL(2, -0.001); });
  EXPECT_NE(report.find(Message({"VELK PROCESSOR ERROR  1004 SUB:SCHEDUL, VAR:DT NEGATIVE VALUE"})),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(Figure("    1", "EVENTS SCHEDULED")), std::string::npos);
  EXPECT_NE(report.find(Figure("    1", "EVENTS REMAINING ON CALENDAR")), std::string::npos);
  EXPECT_EQ(console_, "");
}

struct BudgetCase {
  const char* name;
  std::uint32_t budget;
  std::vector<double> attrs;
  std::vector<std::string> message;
};

class CalendarBudget : public Calendar, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(CalendarBudget, NoRoomEndsTheProgramAndGivesTheRoomBack) {
  const BudgetCase& c = GetParam();
  Begin(c.budget);
  SCHEDUL(1, 1.0);  // fits: the calendar's 8 bytes and one entry of 24
  const std::string report = ErrorReportOf([&] { SCHEDUL(2, 1.0, std::span<const double>(c.attrs)); });
  EXPECT_NE(report.find(Message(c.message)), std::string::npos) << report;
  EXPECT_NE(report.find(Figure("    1", "EVENTS SCHEDULED")), std::string::npos);
  EXPECT_NE(report.find(Figure("    1", "EVENTS REMAINING ON CALENDAR")), std::string::npos);
  // Whatever the failed entry took is free again: only the first entry and
  // the calendar object are charged.
  const std::string memory = std::to_string(c.budget - 32);
  EXPECT_NE(report.find(std::string(32, ' ') + "MEMORY AVAILABLE FOR CALENDAR       " +
                        std::string(5 - memory.size(), ' ') + memory + "\r\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(console_, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalendarBudget,
    ::testing::Values(
        BudgetCase{"entry", 32 + 23, {}, {"VELK PROCESSOR ERROR  1005 SUB:SCHEDUL, VAR:maxcal",
                                          "MEMORY EXHAUSTED. NO ROOM FOR EVENT."}},
        // Room for the entry and one node of two.
        BudgetCase{"attributes", 32 + 24 + 12 + 11, {1.0, 2.0},
                   {"VELK PROCESSOR ERROR  1006 SUB:SCHEDUL, VAR:maxcal",
                    "MEMORY EXHAUSTED. NO ROOM FOR ATTRIBUTES."}}),
    [](const auto& p) { return std::string(p.param.name); });

// The budget's size sets how many entries the calendar holds: entries with
// two attributes (24 + 2 x 12 bytes) fill a budget of B bytes up to the
// last whole entry after the calendar's own 8, and half the budget holds
// about half as many.
TEST_F(Calendar, TheBudgetsSizeSetsHowManyEntriesFit) {
  for (const std::uint32_t budget : {64u * 1024u, 32u * 1024u}) {
    SCOPED_TRACE(budget);
    Begin(budget);
    static std::int32_t held;
    held = 0;
    const std::string report = ErrorReportOf([] {
      for (;;) {
        SCHEDUL(1, 1.0 + held % 7, {1.0, 2.0});
        ++held;
      }
    });
    EXPECT_EQ(held, std::int32_t((budget - kListBytes) / 48)) << report.substr(0, 2000);
    EXPECT_NE(report.find("MEMORY EXHAUSTED. NO ROOM FOR"), std::string::npos);
  }
}

// A budget above the default holds more pending entries than the default's
// (64 MiB - 8) / 24 = 2,796,202, each charged its 24 bytes.
TEST_F(Calendar, ARaisedBudgetHoldsMoreEntriesThanTheDefault) {
  Begin(2 * kMemoryBudget);
  constexpr std::uint32_t kHeld = 3000000;
  for (std::uint32_t i = 0; i < kHeld; ++i) SCHEDUL(1, double(i % 1000));
  EXPECT_EQ(Sim.EventsScheduled, std::int32_t(kHeld));
  EXPECT_EQ(FreeMemory(), 2 * kMemoryBudget - kListBytes - kHeld * kEntryBytes);
  Begin(kMemoryBudget);
  EXPECT_EQ(FreeMemory(), kMemoryBudget - kListBytes);
}

TEST_F(Calendar, RemovingNoEntryIsProcessorError1003) {
  AttributeArray got{"got"};
  std::int16_t code = 0;
  const std::string report = ErrorReportOf([&] { REMOVE(nullptr, code, got); });
  EXPECT_EQ(console_, " *** VELK PROCESSOR ERROR 0003 ***\r\n     SUB: REMOVE  VAR: INDEX IS NIL\r\n");
  EXPECT_NE(report.find(Message({"VELK PROCESSOR ERROR  1003 SUB:REMOVE, VAR:INDEX IS NIL."})), std::string::npos);
}

TEST_F(Calendar, HundredAndOneSimultaneousReleasesEndInProcessorError1002) {
  int released = 0;
  static int* counter;
  counter = &released;
  Hooks.EventHook = [](std::int16_t) { ++*counter; };
  Sim.EndTime = 10;
  for (int i = 1; i <= 101; ++i) SCHEDUL(std::int16_t(i), 4.0);
  const std::string report = ErrorReportOf([] { CONTROL(); });
  EXPECT_EQ(console_,
            " *** VELK PROCESSOR ERROR 0002 ***\r\n     SUB: SORT  NUMBER OF SIMULTANEOUS EVENTS > 100\r\n");
  EXPECT_NE(report.find(Message({"VELK PROCESSOR ERROR  1002 SUB:SORT, VAR:nsim VALUE GT 100."})),
            std::string::npos);
  EXPECT_NE(report.find(Figure("  101", "EVENTS SCHEDULED")), std::string::npos);
  EXPECT_NE(report.find(Figure("    0", "EVENTS EXECUTED")), std::string::npos);
  EXPECT_NE(report.find(Figure("  101", "EVENTS REMAINING ON CALENDAR")), std::string::npos);
  EXPECT_EQ(released, 0);
}

}  // namespace
}  // namespace velk
