// Today's date and the time of day, through one interface that tests can
// replace, and the day numbers of the Gregorian calendar (1 January 1600 is
// day 0).
#pragma once

#include <cstdint>

namespace velk {

struct CivilDate {
  int year = 1600;
  int month = 1;
  int day = 1;
};

std::int32_t DayNumber(int year, int month, int day);
CivilDate CivilFromDayNumber(std::int32_t day);

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual CivilDate Today() const = 0;
  virtual TimeOfDay Now() const = 0;
};

// A clock that always tells the same date and time.
class FixedClock : public Clock {
 public:
  FixedClock(CivilDate date, TimeOfDay time) : date_(date), time_(time) {}
  CivilDate Today() const override { return date_; }
  TimeOfDay Now() const override { return time_; }

 private:
  CivilDate date_;
  TimeOfDay time_;
};

// The clock in use: the system's local time unless one was installed.
const Clock& CurrentClock();
// Installs a clock (nullptr restores the system clock). Not owned.
void SetClock(const Clock* clock);

}  // namespace velk
