// The system clock pinned by SOURCE_DATE_EPOCH: the UTC date and time of the
// second it names, whatever the time zone, and a loud refusal of a value it
// cannot take; and eco's files stamped alike by two runs in different zones.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "base/clock.hpp"
#include "base/runtime_error.hpp"
#include "eco_run_dirs.hpp"
#include "test_files.hpp"
#include "test_names.hpp"

namespace {

using velk::CivilDate;
using velk::CurrentClock;
using velk::TimeOfDay;

// Sets an environment variable (or unsets it, given nothing) for the life of
// the object, and puts back what it held before.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Put(value);
  }
  ~ScopedEnv() { Put(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Put(const std::optional<std::string>& value) {
    if (value)
      setenv(name_, value->c_str(), 1);
    else
      unsetenv(name_);
    tzset();  // localtime_r does not look at TZ again by itself
  }
  const char* name_;
  std::optional<std::string> old_;
};

// Time zones far to either side of UTC (POSIX names: no zone files needed),
// and UTC itself: a pinned second is the same date and time in all of them.
const char* const kZones[] = {"UTC0", "XYZ-14", "ABC+12"};

struct PinnedCase {
  const char* value;
  CivilDate date;
  TimeOfDay time;
  friend void PrintTo(const PinnedCase& c, std::ostream* os) { *os << "'" << c.value << "'"; }
};

class PinnedClock : public ::testing::TestWithParam<PinnedCase> {};

TEST_P(PinnedClock, TellsTheUtcDateAndTimeInEveryZone) {
  const PinnedCase& c = GetParam();
  velk::SetClock(nullptr);
  const ScopedEnv epoch(velk::kSourceDateEpoch, c.value);
  EXPECT_EQ(velk::SourceDateEpochProblem(), std::nullopt);
  for (const char* zone : kZones) {
    const ScopedEnv tz("TZ", zone);
    const CivilDate d = CurrentClock().Today();
    const TimeOfDay t = CurrentClock().Now();
    EXPECT_EQ((std::array{d.year, d.month, d.day}), (std::array{c.date.year, c.date.month, c.date.day})) << zone;
    EXPECT_EQ((std::array{t.hour, t.minute}), (std::array{c.time.hour, c.time.minute})) << zone;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seconds, PinnedClock,
    ::testing::Values(PinnedCase{"0", {1970, 1, 1}, {0, 0}}, PinnedCase{"59", {1970, 1, 1}, {0, 0}},
                      PinnedCase{"86399", {1970, 1, 1}, {23, 59}}, PinnedCase{"86400", {1970, 1, 2}, {0, 0}},
                      PinnedCase{"0000086400", {1970, 1, 2}, {0, 0}},  // leading zeros are still decimal
                      PinnedCase{"951782399", {2000, 2, 28}, {23, 59}},
                      PinnedCase{"951782400", {2000, 2, 29}, {0, 0}},  // 2000 is a leap year
                      PinnedCase{"951868800", {2000, 3, 1}, {0, 0}},
                      PinnedCase{"978307199", {2000, 12, 31}, {23, 59}},
                      PinnedCase{"978307200", {2001, 1, 1}, {0, 0}},
                      PinnedCase{"2147483647", {2038, 1, 19}, {3, 14}},  // past a 32-bit time_t
                      PinnedCase{"2147483648", {2038, 1, 19}, {3, 14}},
                      PinnedCase{"4107542399", {2100, 2, 28}, {23, 59}},  // 2100 is not
                      PinnedCase{"4107542400", {2100, 3, 1}, {0, 0}},
                      PinnedCase{"253402300799", {9999, 12, 31}, {23, 59}}),
    velk::test_names::ByPrint{});

// A value that is not a whole number of seconds in decimal digits, or lies
// outside 0 .. 9999-12-31 23:59:59, is named by the check the program makes
// at its start, and the system clock refuses it in the same words rather
// than tell another time.
struct RefusedCase {
  std::string value;
  std::string shown;  // as the refusal quotes it
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << "'" << c.shown << "'"; }
};

class RefusedEpoch : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedEpoch, IsNamedAndNeverTaken) {
  const RefusedCase& c = GetParam();
  velk::SetClock(nullptr);
  const ScopedEnv epoch(velk::kSourceDateEpoch, c.value);
  const std::string why = "SOURCE_DATE_EPOCH needs a whole number of seconds from 0 to 253402300799, not '" +
                          c.shown + "'";
  EXPECT_EQ(velk::SourceDateEpochProblem(), why);
  for (const auto& ask : {+[] { CurrentClock().Today(); }, +[] { CurrentClock().Now(); }}) {
    try {
      ask();
      ADD_FAILURE() << "the clock took it";
    } catch (const velk::RunTimeError& e) {
      EXPECT_EQ(e.what(), why);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, RefusedEpoch,
    ::testing::Values(RefusedCase{"", ""}, RefusedCase{"-1", "-1"}, RefusedCase{"+1", "+1"},
                      RefusedCase{" 1", " 1"}, RefusedCase{"1 ", "1 "}, RefusedCase{"1.0", "1.0"},
                      RefusedCase{"1e9", "1e9"}, RefusedCase{"0x10", "0x10"}, RefusedCase{"12abc", "12abc"},
                      RefusedCase{"253402300800", "253402300800"},  // year 10000
                      RefusedCase{"18446744073709551616", "18446744073709551616"},
                      // Escapes, a line end, a backslash and bytes past ASCII are
                      // written out, so that the line stays one printable line.
                      RefusedCase{"1\x1b[2J\n\\\xc3\xa9", "1\\x1B[2J\\x0A\\x5C\\xC3\\xA9"},
                      // A long value is cut after its first 40 bytes.
                      RefusedCase{std::string(50, '9'), std::string(40, '9') + "..."}),
    velk::test_names::ByPrint{});

// Unset, nothing is refused; an installed clock tells its own time whatever
// the variable holds, even a value the system clock would refuse.
TEST(PinnedClockBeside, UnsetOrAnInstalledClock) {
  {
    const ScopedEnv epoch(velk::kSourceDateEpoch, std::nullopt);
    EXPECT_EQ(velk::SourceDateEpochProblem(), std::nullopt);
  }
  const velk::FixedClock fixed({1990, 6, 15}, {9, 30});
  velk::SetClock(&fixed);
  for (const char* value : {"951782400", "x"}) {
    const ScopedEnv epoch(velk::kSourceDateEpoch, value);
    EXPECT_EQ(CurrentClock().Today().year, 1990) << value;
    EXPECT_EQ(CurrentClock().Now().minute, 30) << value;
  }
  velk::SetClock(nullptr);
}

// eco itself: runs pinned to the same second in different time zones write
// the same report and data files, byte for byte, stamped with that second.
class PinnedEco : public velk::test_files::EcoRunDirs {
 protected:
  PinnedEco() : EcoRunDirs("velk_epoch") {}

  // One batch run in a fresh run directory, with the given environment
  // settings (test constants, quoted for the shell); the files it made.
  int Eco(const std::string& env) {
    std::filesystem::remove_all(run_);
    std::filesystem::create_directory(run_);
    const std::string cmd = "cd '" + run_.string() + "' && " + env + " timeout 60 '" ECO_BINARY "' --batch --quiet >'" +
                            (aside_ / "stdout").string() + "' 2>'" + (aside_ / "stderr").string() + "' </dev/null";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string Read(const char* name) const { return velk::test_files::ReadFile(run_ / name); }
  std::string Err() const { return velk::test_files::ReadFile(aside_ / "stderr"); }
};

TEST_F(PinnedEco, RunsInDifferentZonesWriteTheSameFiles) {
  // 2000-02-29 23:59:30 UTC: 1 March at 13:59 in the zone 14 hours ahead,
  // 11:59 on 29 February in the one 12 hours behind.
  ASSERT_EQ(Eco("SOURCE_DATE_EPOCH=951868770 TZ=XYZ-14"), 0) << Err();
  const std::string report = Read("ECO.RPT"), data = Read("ECO.DAT");
  ASSERT_EQ(Eco("SOURCE_DATE_EPOCH=951868770 TZ=ABC+12"), 0) << Err();
  EXPECT_EQ(Read("ECO.RPT"), report);
  EXPECT_EQ(Read("ECO.DAT"), data);

  // The project date in the echo and summary reports, the date and time in
  // the data file's header.
  EXPECT_NE(report.find("DATE 02/29/00 "), std::string::npos);
  EXPECT_NE(report.find("DATE:               02/29/00 "), std::string::npos);
  EXPECT_NE(data.find(" / 02/29/00 / 1\r\n; Date : 02/29/2000\r\n; Time : 23:59\r\n"), std::string::npos) << data;
}

// A value the clock cannot take ends the program before any file is made,
// with one line on standard error naming it.
TEST_F(PinnedEco, ARefusedValueMakesNoFile) {
  EXPECT_EQ(Eco("SOURCE_DATE_EPOCH=-1"), 2);
  EXPECT_EQ(Err(), "eco: SOURCE_DATE_EPOCH needs a whole number of seconds from 0 to 253402300799, not '-1'\n");
  EXPECT_TRUE(velk::test_files::FileNames(run_).empty());
}

}  // namespace
