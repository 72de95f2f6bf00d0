// A model program for the tests of processes and resources, run in the
// test's own process as a user runs it (RunProgram with --batch, in a scratch
// directory): its routines are whatever the test puts in gSlots, so that the
// test's resources and statistics stay locals of the test. What a test sees:
// the exit status, standard error, the report, and a log the model's
// processes and routines write of what they did and when.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "program/reset.hpp"
#include "report_fixture.hpp"
#include "test_files.hpp"
#include "velk.hpp"

namespace velk::process_test {

// The model's routines; an empty one is skipped.
struct Slots {
  std::function<void()> init, preRun, deriv, summary;
  std::function<void(std::int16_t)> event;
};
inline Slots gSlots;

inline ModelDefinition Model() {
  ModelDefinition m;
  m.programName = "proc";
  m.InitHook = [] {
    if (gSlots.init) gSlots.init();
  };
  m.PreRunHook = [] {
    if (gSlots.preRun) gSlots.preRun();
  };
  m.DerivHook = [] {
    if (gSlots.deriv) gSlots.deriv();
  };
  m.SummaryHook = [] {
    if (gSlots.summary) gSlots.summary();
  };
  m.EventHook = [](std::int16_t code) {
    if (gSlots.event) gSlots.event(code);
  };
  m.reportFileName = "PROC.RPT";
  m.dataFileName = "PROC.DAT";
  return m;
}

// A time as the log writes it: exact for the small times of the tests.
inline std::string TimeText(double t) {
  char text[40];
  std::snprintf(text, sizeof text, "%.12g", t);
  return text;
}

// What happened, in the order it happened: "A got@3".
struct Log {
  std::vector<std::string> lines;
  void Note(const std::string& what) { lines.push_back(what + "@" + TimeText(Sim.TNOW)); }
};

// Counts its own destruction: a local of a coroutine frame goes with it.
struct Counted {
  int* destroyed;
  ~Counted() { ++*destroyed; }
};

struct Outcome {
  int status = -1;
  std::string err;     // standard error
  std::string report;  // PROC.RPT
  std::string escaped;  // what an exception that left RunProgram said
};

class ProcessRun : public report_test::ReportFixture {
 protected:
  ProcessRun() : ReportFixture({.dirStem = "velk_process", .reportName = "PROC.RPT", .dataName = "PROC.DAT"}) {}
  void TearDown() override {
    gSlots = {};
    ReportFixture::TearDown();
  }

  // proc --batch --quiet args..., from a fresh program state (so a test may
  // run the program more than once).
  Outcome Run(const std::vector<std::string>& args = {}) {
    ResetAll();
    SetClock(&clock_);
    Console.CaptureInto(&console_);
    std::vector<std::string> words{"proc", "--batch", "--quiet"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    Outcome o;
    ::testing::internal::CaptureStderr();
    try {
      o.status = RunProgram(static_cast<int>(words.size()), argv.data(), Model());
    } catch (const std::exception& e) {
      o.escaped = e.what();
    }
    o.err = ::testing::internal::GetCapturedStderr();
    o.report = test_files::ReadFile(dir_ / "PROC.RPT");
    return o;
  }
};

// The lines of the report that begin with prefix, without their line ends.
inline std::vector<std::string> ReportLines(const std::string& report, const std::string& prefix) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < report.size()) {
    std::size_t end = report.find("\r\n", at);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(at, end - at);
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

// The times of the release lines of code in the report.
inline std::vector<double> ReleaseTimes(const std::string& report, std::int16_t code) {
  char prefix[40];
  std::snprintf(prefix, sizeof prefix, " DISCRETE EVENT: %3d RELEASED AT ", int(code));
  std::vector<double> times;
  for (const std::string& line : ReportLines(report, prefix))
    times.push_back(std::stod(line.substr(std::strlen(prefix))));
  return times;
}

}  // namespace velk::process_test
