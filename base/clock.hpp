// Today's date and the time of day, through one interface that tests can
// replace, and the day numbers of the Gregorian calendar (1 January 1600 is
// day 0).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// The environment variable that pins the system clock, so that runs made at
// any time and in any time zone stamp their files alike: whole seconds since
// 1970-01-01 00:00:00 UTC in decimal digits, told as a UTC date and time.
inline constexpr const char* kSourceDateEpoch = "SOURCE_DATE_EPOCH";
// The last second it may name, 9999-12-31 23:59:59 UTC: the files print the
// year in four digits.
inline constexpr std::int64_t kLastEpochSecond = 253402300799;

// Why the value of SOURCE_DATE_EPOCH cannot be taken, as one line of
// printable text; nothing when it is unset or valid. The program checks it
// at its start: the system clock stops the program with a run-time error
// rather than tell another time.
std::optional<std::string> SourceDateEpochProblem();

// The clock in use: the system's local time, or the time SOURCE_DATE_EPOCH
// names, unless a clock was installed.
const Clock& CurrentClock();
// Installs a clock (nullptr restores the system clock). Not owned.
void SetClock(const Clock* clock);

}  // namespace velk
