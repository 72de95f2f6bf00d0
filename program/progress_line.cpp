#include "program/progress_line.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/interrupt.hpp"
#include "base/progress_tick.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The line is drawn at most this often.
constexpr milliseconds kRedraw{100};
// The clock is looked at about this often: the ticks between two looks
// grow while looks come sooner than kLookSoon and shrink when they come
// later than kLookLate.
constexpr milliseconds kLookSoon{5};
constexpr milliseconds kLookLate{40};
constexpr std::uint32_t kMostTicks = 1u << 20;

struct LineState {
  const char* programName = "";
  int onlyRun = 0;
  int firstRun = 0;  // the run number of the first run seen
  bool seenRun = false;
  SteadyClock::time_point start, lastLook, lastDraw;
  bool shown = false;  // the line stands on the screen
  bool drawn = false;  // it has been drawn at least once
  std::uint32_t ticks = 64;  // ticks between two looks at the clock
};

LineState gLine;
// The line stood on the screen when the runs ended and its erase could not
// be written: the next ErrorLine erases it.
bool gStanding = false;

// What takes the line off the screen: back to its first column, erased.
constexpr std::string_view kErase = "\r\x1b[K";

bool SameTerminal(int a, int b) {
  struct stat sa {}, sb {};
  return ::isatty(a) == 1 && ::isatty(b) == 1 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 &&
         S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

// Writes text to standard error when it can take it now; a terminal that
// holds its output (a scroll lock, a stopped reader) skips the write, and
// a part written is made good by the next line's carriage return and erase.
// Whether all of it was written.
bool WriteIfReady(std::string_view text) {
  pollfd p{STDERR_FILENO, POLLOUT, 0};
  if (::poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) return false;
  return ::write(STDERR_FILENO, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// A span of seconds as M:SS, or H:MM:SS from an hour on.
std::string Span(double seconds) {
  const long s = std::lround(std::clamp(seconds, 0.0, 3.6e6));
  char text[32];
  if (s < 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

// The fraction of the run's way from StartTime to EndTime that its clock
// has come, from 0 to 1.
double RunFraction(const SimCommon& s) {
  const double span = double(s.EndTime) - double(s.StartTime);
  const double f = (double(s.TNOW) - double(s.StartTime)) / span;
  if (!(span > 0) || !std::isfinite(f)) return double(s.TNOW) >= double(s.EndTime) ? 1.0 : 0.0;
  return std::clamp(f, 0.0, 1.0);
}

std::string LineText(SteadyClock::time_point now) {
  const SimCommon& s = Sim;
  const int run = s.RunNumber;
  if (!gLine.seenRun) {
    gLine.firstRun = run;
    gLine.seenRun = true;
  }
  const int of = s.NumberOfRuns;
  // The runs this start makes, and how many of them are done: --run makes
  // one; otherwise they go from the first run's number to NumberOfRuns.
  const int runs = gLine.onlyRun > 0 ? 1 : std::max(of, run) - gLine.firstRun + 1;
  const int before = gLine.onlyRun > 0 ? 0 : std::clamp(run - gLine.firstRun, 0, runs - 1);
  const double fraction = RunFraction(s);
  const double done = (before + fraction) / std::max(runs, 1);
  const double elapsed = std::chrono::duration<double>(now - gLine.start).count();

  std::string text = std::string(gLine.programName) + ": run " + std::to_string(run);
  if (of >= run) text += " of " + std::to_string(of);
  char percent[16];
  std::snprintf(percent, sizeof percent, "%.1f", std::floor(fraction * 1000) / 10);
  text += std::string(", ") + percent + "% of EndTime, " + Span(elapsed) + " elapsed, ";
  text += done > 0 ? "about " + Span(elapsed * (1 - done) / done) + " left" : "time left unknown";
  return text;
}

void Draw(SteadyClock::time_point now) {
  std::string text = LineText(now);
  // One row of the terminal: a line that wrapped would leave its first row
  // behind at the next draw.
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && text.size() >= size.ws_col)
    text.resize(size.ws_col - 1u);
  WriteIfReady("\r" + text + "\x1b[K");
  gLine.shown = gLine.drawn = true;
  gLine.lastDraw = now;
}

std::uint32_t OnTicks() {
  const SteadyClock::time_point now = SteadyClock::now();
  const auto sinceLook = now - gLine.lastLook;
  if (gLine.drawn) {
    if (sinceLook < kLookSoon && gLine.ticks < kMostTicks) gLine.ticks *= 2;
    if (sinceLook > kLookLate && gLine.ticks > 1) gLine.ticks /= 2;
  }
  gLine.lastLook = now;
  if (!gLine.drawn || now - gLine.lastDraw >= kRedraw) Draw(now);
  return gLine.ticks;
}

}  // namespace

bool ProgressLineWanted(bool quiet) {
  return ::isatty(STDERR_FILENO) == 1 && (quiet || !SameTerminal(STDOUT_FILENO, STDERR_FILENO));
}

void StartProgressLine(const char* programName, int onlyRun) {
  gLine = LineState{};
  gLine.programName = programName;
  gLine.onlyRun = onlyRun;
  gLine.start = gLine.lastLook = SteadyClock::now();
  SetProgressSlot(OnTicks);
}

void EraseProgressLine() {
  if (!gLine.shown) return;
  WriteIfReady(kErase);
  gLine.shown = false;
}

void StopProgressLine() {
  SetProgressSlot(nullptr);
  gStanding = gLine.shown && !WriteIfReady(kErase);
  gLine = LineState{};
}

void ErrorLine(std::string_view line) {
  std::string text = gStanding ? std::string(kErase) : std::string();
  text += line;
  if (WriteToStandardError(text)) gStanding = false;
}

}  // namespace velk
