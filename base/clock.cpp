/*
 * Converts between civil dates and day numbers, where day 0 is 1 January 1600, and supplies the
 * current local date and time through a replaceable clock. Both conversions go through a count of
 * days from 1 March of year 0 and subtract or add kDay0, so they undo each other.
 */
#include "base/clock.hpp"

#include <ctime>

namespace velk {

namespace {

// Days from 1 March of year 0 (proleptic Gregorian) to the date.
long DaysFromEpoch0(long y, long m, long d) {
  // January and February go to the year before, which puts 29 February at the end of a year.
  y -= m <= 2;
  // Division truncates towards zero; the offset makes it round down, so year -1 falls in era -1
  // with yoe 399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

const long kDay0 = DaysFromEpoch0(1600, 1, 1);

class SystemClock : public Clock {
 public:
  CivilDate Today() const override {
    const std::tm t = Local();
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
  }
  TimeOfDay Now() const override {
    const std::tm t = Local();
    return {t.tm_hour, t.tm_min};
  }

 private:
  static std::tm Local() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
  }
};

const SystemClock kSystemClock;
const Clock* gClock = nullptr;

}  // namespace

std::int32_t DayNumber(int year, int month, int day) {
  return static_cast<std::int32_t>(DaysFromEpoch0(year, month, day) - kDay0);
}

CivilDate CivilFromDayNumber(std::int32_t dayNumber) {
  long z = dayNumber + kDay0;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // Takes out the leap days before dividing. The last day of an era, 146096, gives (146096 - 100 +
  // 4 - 1) / 365 = 399, not 400.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  const long y = yoe + era * 400 + (m <= 2);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

const Clock& CurrentClock() { return gClock != nullptr ? *gClock : kSystemClock; }

// Only the pointer is kept, so the clock must outlive its use; null brings back the system clock.
void SetClock(const Clock* clock) { gClock = clock; }

}  // namespace velk
