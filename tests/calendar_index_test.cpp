// The calendar's time index against a plain scan of the list: the same
// random model, run once with each, must release the same events in the same
// order at the same times and leave the same calendar dump.
#include <gtest/gtest.h>

#include <string>

#include "calendar/event_calendar.hpp"
#include "executive/control.hpp"
#include "report_fixture.hpp"
#include "reports/calendar_dump.hpp"
#include "sim/sim_common.hpp"
#include "test_names.hpp"

namespace velk {
namespace {

using report_test::StringOut;

std::uint64_t gState = 0;
int gReleased = 0;
int gLimit = 0;

std::uint32_t Draw(std::uint32_t n) {
  gState = gState * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<std::uint32_t>(gState >> 33) % n;
}

// Delays from a small set, so that many events share a time; now and then
// one lies beyond 1.0E11, where no scan ever finds it.
double Delay() {
  if (Draw(200) == 0) return 2.0E11;
  if (Draw(8) == 0) return 0;
  return 0.25 * Draw(40);
}

void ScheduleSome() {
  const int n = Draw(4) == 0 ? 1 : 0;
  for (int k = 0; k < n; ++k) {
    const int attrs = static_cast<int>(Draw(4));
    double values[3] = {double(Draw(100)), double(Draw(100)), double(Draw(100))};
    SCHEDUL(static_cast<std::int16_t>(Draw(9) + 1), Delay(), std::span<const double>(values, attrs));
  }
}

void OnEvent(std::int16_t) {
  if (++gReleased >= gLimit) Sim.StopFlag = true;
  ScheduleSome();
  // Keep the calendar from running dry: one more event always ahead.
  SCHEDUL(5, 0.25 + 0.25 * Draw(40), {1.0, 2.0});
}

class CalendarIndex : public report_test::ReportFixture, public ::testing::WithParamInterface<int> {
 protected:
  // Runs the model with the index on or off; gives the report and the dump.
  std::string Run(bool indexed, std::uint64_t seed) {
    ResetCalendar();
    ResetSimCommon();
    UseCalendarIndex(indexed);
    RprtFileName = "ECO.RPT";
    DataFileName = "ECO.DAT";
    PROJECTDEFAULTS();
    INITRUN();
    EXPECT_EQ(Sim.CalendarPtr->Indexed(), indexed);
    Sim.SecondaryPriority = static_cast<std::uint8_t>(GetParam());
    Sim.NumAttributes = 2;
    Sim.EndTime = 1.0E6;
    Hooks.EventHook = OnEvent;
    gState = seed;
    gReleased = 0;
    gLimit = 3000;
    for (int k = 0; k < 40; ++k) SCHEDUL(static_cast<std::int16_t>(Draw(9) + 1), Delay(), {});
    SCHEDUL(1, 0, {});
    CONTROL();
    StringOut dump;
    WriteCalendarDump(dump);
    ReportFile.Close();
    DataFile.Close();
    return report_test::ReadFile(dir_ / "ECO.RPT") + dump.text();
  }
};

TEST_P(CalendarIndex, ReleasesAndDumpsAsThePlainScanDoes) {
  for (std::uint64_t seed : {1ull, 2ull, 99ull}) {
    const std::string scanned = Run(false, seed);
    const std::string indexed = Run(true, seed);
    ASSERT_GT(gReleased, 2000);
    EXPECT_EQ(indexed, scanned) << "seed " << seed;
    EXPECT_NE(indexed.find(" DISCRETE EVENT: "), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Rankings, CalendarIndex, ::testing::Values(0, 1, 2, 3),
                         [](const auto& p) { return test_names::FromText(PriorityNames[p.param]); });

}  // namespace
}  // namespace velk
