// A fresh program state in a scratch directory for the report tests: the
// report and data files are created there, today is 15 October 1991 and the
// console is captured.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "executive/calendar_list.hpp"
#include "executive/clock.hpp"
#include "executive/memory_budget.hpp"
#include "executive/model_hooks.hpp"
#include "executive/run_driver.hpp"
#include "executive/sim_common.hpp"
#include "executive/text_file.hpp"

namespace velk::report_test {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string B(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The title block's version line and the two empty lines after it.
inline const std::string kVersionLines = B(24) + "VELK VERSION 5.01 / OCT 1991 (MS-DOS 3.x+)\r\n\r\n\r\n";

class ReportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSimCommon();
    Hooks = ModelHooks{};
    SetClock(&clock_);
    home_ = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "velk_report_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
    Console.CaptureInto(&console_);
    RprtFileName = "ECO.RPT";
    DataFileName = "ECO.DAT";
  }
  void TearDown() override {
    Console.CaptureInto(nullptr);
    SetClock(nullptr);
    Hooks = ModelHooks{};
    ResetSimCommon();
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
    return ReadFile(dir_ / "ECO.RPT");
  }
  static void AddEntries(int n) {
    for (int i = 0; i < n; ++i) {
      auto* e = new CalendarEntry;
      e->Charge(kEntryBytes);
      Sim.CalendarPtr->Append(e);
    }
  }

  FixedClock clock_{{1991, 10, 15}, {9, 30}};
  fs::path home_, dir_;
  std::string console_;
};

}  // namespace velk::report_test
