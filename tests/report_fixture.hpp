// A fresh program state in a scratch directory, for the tests of runs and
// their reports: the report and data files are created there, the clock
// tells a fixed day and time (15 October 1991 unless a test says otherwise)
// and the console is captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "base/memory_budget.hpp"
#include "base/text_file.hpp"
#include "calendar/calendar_list.hpp"
#include "calendar/event_calendar.hpp"
#include "executive/run_driver.hpp"
#include "program/reset.hpp"
#include "sim/model_hooks.hpp"
#include "sim/sim_common.hpp"
#include "test_files.hpp"

namespace velk::report_test {

namespace fs = std::filesystem;
using test_files::B;
using test_files::ReadFile;

// The title block's version line and the two empty lines after it.
inline const std::string kVersionLines = B(24) + "VELK VERSION 5.01 / OCT 1991 (MS-DOS 3.x+)\r\n\r\n\r\n";

// A text sink that keeps everything put to it.
class StringOut : public TextOut {
 public:
  void Put(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Where a fixture's runs take place: the stem of the scratch directory's
// name, the day and time the clock tells, and the report and data files.
struct ScratchRun {
  const char* dirStem = "velk_report";
  CivilDate today{1991, 10, 15};
  TimeOfDay now{9, 30};
  const char* reportName = "ECO.RPT";
  const char* dataName = "ECO.DAT";
};

class ReportFixture : public ::testing::Test {
 protected:
  ReportFixture() = default;
  explicit ReportFixture(const ScratchRun& scratch) : scratch_(scratch) {}

  void SetUp() override {
    ResetAll();
    SetClock(&clock_);
    home_ = fs::current_path();
    dir_ = test_files::MakeScratchDir(scratch_.dirStem);
    ASSERT_FALSE(dir_.empty());
    fs::current_path(dir_);
    Console.CaptureInto(&console_);
    RprtFileName = scratch_.reportName;
    DataFileName = scratch_.dataName;
  }
  void TearDown() override {
    ResetAll();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  // Project defaults and a first run initialisation, with freeBytes left once
  // the calendar object exists.
  static void StartRun(std::uint32_t freeBytes = kMemoryBudget - kListBytes) {
    Heap.Reset(freeBytes + kListBytes);
    PROJECTDEFAULTS();
    INITRUN();
    ASSERT_EQ(FreeMemory(), freeBytes);
  }
  // What the report file holds so far.
  std::string Report() const {
    ReportFile.Flush();
    return ReadFile(dir_ / scratch_.reportName);
  }
  static void AddEntries(int n) {
    for (int i = 0; i < n; ++i) {
      auto* e = new CalendarEntry;
      e->Charge(kEntryBytes);
      Sim.CalendarPtr->Append(e);
    }
  }

  ScratchRun scratch_;
  FixedClock clock_{scratch_.today, scratch_.now};
  fs::path home_, dir_;
  std::string console_;
};

}  // namespace velk::report_test
