// Views of bounded arrays: one check when made, then the same elements as
// checked indexing.
#include <gtest/gtest.h>

#include <string>

#include "base/bounded.hpp"
#include "base/runtime_error.hpp"

namespace velk {
namespace {

// Writes through a view and reads back through the array, so both must reach the same storage
// under the array's own indices.
TEST(CheckedView, ReachesTheSameElementsAsCheckedIndexing) {
  Array1<int, 10> a{"A"};
  auto v = a.View(3, 7);
  for (long i = 3; i <= 7; ++i) v[i] = int(10 * i);
  v(7) += 1;
  // Element 7 is 70 plus the 1 added through v(7); elements outside 3..7 must still hold their
  // initial 0.
  for (long i = 1; i <= 10; ++i) EXPECT_EQ(a(i), i >= 3 && i <= 7 ? 10 * i + (i == 7) : 0) << i;
  const Array1<int, 10>& c = a;
  EXPECT_EQ(c.View(1, 10)[5], 50);
  EXPECT_EQ(a.View(1, 0).hi(), 0);  // empty: no check
  // 50 lies outside 1..10, but 50 > 20 makes the range empty, and its bounds stay as given.
  EXPECT_EQ(a.View(50, 20).lo(), 50);
}

TEST(CheckedView, ARangeOutsideStopsWithTheFirstIndexOutside) {
  Array1<int, 10> a{"A"};
  struct Case {
    long lo, hi;
    const char* message;
  };
  // With both ends outside, as in -3..20, the low one is named; 2..11 starts inside, so 11 is.
  for (const Case& k : {Case{0, 5, "index 0 outside A(1..10)"}, Case{2, 11, "index 11 outside A(1..10)"},
                        Case{-3, 20, "index -3 outside A(1..10)"}, Case{11, 11, "index 11 outside A(1..10)"}}) {
    try {
      a.View(k.lo, k.hi);
      ADD_FAILURE() << k.lo << ".." << k.hi << " made a view";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(std::string(e.what()), k.message);
    }
  }
}

}  // namespace
}  // namespace velk
