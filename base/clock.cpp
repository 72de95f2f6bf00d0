#include "base/clock.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "base/program_reset.hpp"
#include "base/runtime_error.hpp"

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

struct Stamp {
  CivilDate date;
  TimeOfDay time;
};

// The seconds SOURCE_DATE_EPOCH names: decimal digits only (no sign, no
// blanks), at most kLastEpochSecond.
std::optional<std::int64_t> EpochSeconds(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::int64_t seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (ec != std::errc{} || end != text.data() + text.size() || seconds > kLastEpochSecond) return std::nullopt;
  return seconds;
}

// The refusal quotes the value as it was given, its first 40 bytes at most,
// with anything but printable ASCII written as \xNN: a value is meant to be
// digits, and the line goes to a terminal.
std::string EpochProblem(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown;
  for (const char c : text.substr(0, kShown)) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      shown += c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      shown += buf;
    }
  }
  if (text.size() > kShown) shown += "...";
  return std::string(kSourceDateEpoch) + " needs a whole number of seconds from 0 to " +
         std::to_string(kLastEpochSecond) + ", not '" + shown + "'";
}

// The UTC date and time of a second since 1970: counted, not looked up, so
// that no time zone enters.
Stamp FromEpochSeconds(std::int64_t seconds) {
  static const std::int32_t kDay1970 = DayNumber(1970, 1, 1);
  const auto day = static_cast<std::int32_t>(seconds / 86400);
  const auto second = static_cast<int>(seconds % 86400);
  return {CivilFromDayNumber(kDay1970 + day), {second / 3600, second / 60 % 60}};
}

Stamp LocalStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday}, {t.tm_hour, t.tm_min}};
}

// The variable is read at every question, so that what it holds when the
// files are stamped is what they show.
Stamp SystemStamp() {
  const char* pinned = std::getenv(kSourceDateEpoch);
  if (pinned == nullptr) return LocalStamp();
  const auto seconds = EpochSeconds(pinned);
  if (!seconds) throw RunTimeError(EpochProblem(pinned));
  return FromEpochSeconds(*seconds);
}

class SystemClock : public Clock {
 public:
  CivilDate Today() const override { return SystemStamp().date; }
  TimeOfDay Now() const override { return SystemStamp().time; }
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

std::optional<std::string> SourceDateEpochProblem() {
  const char* pinned = std::getenv(kSourceDateEpoch);
  if (pinned == nullptr || EpochSeconds(pinned)) return std::nullopt;
  return EpochProblem(pinned);
}

const Clock& CurrentClock() { return gClock != nullptr ? *gClock : kSystemClock; }

// Only the pointer is kept, so the clock must outlive its use; null brings back the system clock.
void SetClock(const Clock* clock) { gClock = clock; }

namespace {
// Back as at program start: the system's clock.
const ResetAtProgramStart kResetAtStart{ResetOrder::kBase, [] { SetClock(nullptr); }};
}  // namespace

}  // namespace velk
