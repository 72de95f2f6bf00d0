// The memory figures (memory_check.cpp): the peak resident set of the built
// program, the accounted size of a calendar entry and its resident size;
// and the runner of child programs the figures of other groups use too.
#pragma once

#include <string>
#include <vector>

namespace velk_bench {

// A program run with fork and exec in dir, standard input and error on
// /dev/null: its exit status, its peak resident set (wait4) and, when
// output is given, its standard output.
struct ChildResult {
  bool ok = false;
  long peakKiB = 0;
  int status = 0;
  std::string why;
};
ChildResult RunChild(const std::vector<std::string>& args, const std::string& dir, std::string* output);

struct MemoryFigures {
  bool rssMeasured = false;
  double peakRssMiB = 0;
  int runs = 0;
  std::string rssNote;  // why the figure is missing, or the exit statuses
  bool entryMeasured = false;
  bool entryExact = false;
  std::vector<std::string> entryLines;  // one per attribute count tried
  std::string entryCounts;              // "0, 1, 2, 10, 100"
  // The resident bytes per pending entry with two attributes, on a calendar
  // of `entries` entries in a process of its own (with the memory budget
  // raised to hold them).
  struct Resident {
    long entries = 0;
    bool measured = false;
    double perEntry = 0;
    std::string note;  // why the figure is missing
  };
  std::vector<Resident> residents;
  // The calendar alone (target 4's workload) at a size measured in a
  // process of its own: the median time per release of each side.
  struct LargeCalendar {
    long entries = 0;
    bool measured = false;
    double velkNs = 0, referenceNs = 0;
    std::string note;  // why the figure is missing
  };
  LargeCalendar large;
};
MemoryFigures MeasureMemory();

}  // namespace velk_bench
