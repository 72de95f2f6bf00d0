// How eco ends when the run does not: signals (one or several, straight or
// through GNU timeout, over a console nobody reads), a console whose reader
// goes away, a file that cannot be written or reaches the size limit, a file
// another run is writing, runs that would never end or never stop writing,
// and the menu left without a run. What the user sees is tested: the exit
// status, the line on standard error, and the bytes of the files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "eco_run_dirs.hpp"
#include "test_files.hpp"
#include "tmux_session.hpp"

namespace {

namespace fs = std::filesystem;
using velk::e2e::PollUntil;
using velk::e2e::Quote;
using velk::test_files::FileNames;
using velk::test_files::ReadFile;
using velk::test_files::WriteText;

// A run that goes on far longer than any test: it is ended from outside.
const std::vector<std::string> kLongRun = {"--batch", "--set", "EndTime=999999"};

// Whether every line of a text ends in CR LF and the text ends with a line end.
::testing::AssertionResult WholeLines(const std::string& text) {
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
    return ::testing::AssertionFailure() << "does not end in CR LF: ..."
                                         << text.substr(text.size() - std::min<std::size_t>(text.size(), 40));
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    if (at == 0 || text[at - 1] != '\r') return ::testing::AssertionFailure() << "a bare line feed at byte " << at;
  return ::testing::AssertionSuccess();
}

// The data lines after ";$DATA", each with its CR LF.
std::vector<std::string> DataLines(const std::string& data) {
  std::vector<std::string> lines;
  std::size_t at = data.find(";$DATA\r\n");
  if (at == std::string::npos) return lines;
  at += 8;
  for (std::size_t end; (end = data.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(data.substr(at, end + 2 - at));
  return lines;
}

// The recorded-data file with the time of day of its header left out.
std::string WithoutTimeOfDay(std::string data) {
  const std::size_t at = data.find("; Time : ");
  if (at != std::string::npos) data.erase(at, data.find("\r\n", at) - at);
  return data;
}

// What a started eco gets besides its arguments.
struct Setting {
  rlim_t fileSizeLimit = RLIM_INFINITY;  // RLIMIT_FSIZE, in bytes
  int console = -1;                      // its standard output instead of aside/stdout
};

class EcoEnding : public velk::test_files::EcoRunDirs {
 protected:
  EcoEnding() : EcoRunDirs("velk_ending") {}

  // Starts eco in the run directory, its output aside; its process id.
  pid_t Start(const std::vector<std::string>& args, Setting setting = {}) const {
    std::vector<std::string> all{ECO_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string dir = run_.string(), out = (aside_ / "stdout").string(), err = (aside_ / "stderr").string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int o = setting.console >= 0 ? setting.console : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || o < 0 || e < 0 || chdir(dir.c_str()) != 0) _exit(126);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      // SIGXFSZ keeps its default, which would end eco: eco ignores it itself.
      const rlimit limit{setting.fileSizeLimit, setting.fileSizeLimit};
      if (setting.fileSizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }
  // Whether eco, writing its console lines to a pipe that nobody reads, has
  // filled it and waits for room. A batch run sleeps only then. (A pipe's
  // pages are not all filled to the brim: it is full before it holds its
  // size in bytes.)
  static bool WaitsForTheConsole(pid_t pid, int readEnd) {
    int queued = 0;
    const int size = fcntl(readEnd, F_GETPIPE_SZ);
    if (ioctl(readEnd, FIONREAD, &queued) != 0 || size <= 0 || queued < size / 2) return false;
    // Its state: the letter after the command's name in parentheses.
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name = stat.rfind(')');
    return name != std::string::npos && stat.compare(name + 1, 2, " S") == 0;
  }
  // A run of eco to its end in a directory of its own beside the run
  // directory, for the files an interrupted run must be the beginning of.
  fs::path Uninterrupted(const std::string& args) const {
    const fs::path whole = root_ / "whole";
    fs::create_directory(whole);
    EXPECT_EQ(Shell("cd " + Quote(whole.string()) + " && " + Eco() + " --batch --quiet " + args + " </dev/null"), 0);
    return whole;
  }
  // The wait status of the process, or -1 (after killing it) when it has not
  // ended within the limit.
  static int Wait(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(20)) {
    int status = -1;
    const bool ended = PollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (ended) return status;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  // Waits until the run has begun: its first data line is in the file.
  bool Running() const {
    return PollUntil([&] { return DataLines(ReadFile(run_ / "ECO.DAT")).size() >= 1; });
  }
  // A shell command in the run directory; its exit status.
  int Shell(const std::string& command) const {
    const int rc = std::system(("cd " + Quote(run_.string()) + " && " + command).c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string Eco() const { return Quote(ECO_BINARY); }
  std::string Aside(const char* name) const { return Quote((aside_ / name).string()); }
  std::string Run(const char* name) const { return ReadFile(run_ / name); }
  std::string Err() const { return ReadFile(aside_ / "stderr"); }

  // The files of a run ended from outside: the report holds its echo report
  // and nothing cut; the data file ends with a whole data line.
  void ExpectWholeFiles() const {
    const std::string report = Run("ECO.RPT"), data = Run("ECO.DAT");
    EXPECT_NE(report.find("V E L K   P R O C E S S   R E P O R T\r\n"), std::string::npos) << report;
    EXPECT_TRUE(WholeLines(report));
    EXPECT_TRUE(WholeLines(data));
    // The last line has every column of the first, each with its six decimals.
    const std::vector<std::string> lines = DataLines(data);
    ASSERT_GE(lines.size(), 1u);
    const std::regex number(" +-?[0-9]+\\.[0-9]{6}");
    auto columns = [&](const std::string& line) {
      return std::distance(std::sregex_iterator(line.begin(), line.end(), number), std::sregex_iterator());
    };
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("( +-?[0-9]+\\.[0-9]{6})+\r\n"))) << lines.back();
    EXPECT_EQ(columns(lines.back()), columns(lines.front())) << lines.back();
  }
};

// ---------------------------------------------------------------------------
// Signals: the first ends the run at its next stage, a second one changes
// nothing; the files are flushed and closed, the exit status is 128 + the
// signal's number and standard error has one line naming it.

struct SignalCase {
  int sig;
  const char* line;
  friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << "signal " << c.sig; }
};

class EcoSignals : public EcoEnding, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EcoSignals, TwoInARowEndTheProgramInOrder) {
  const SignalCase& c = GetParam();
  const pid_t pid = Start(kLongRun);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(Running());
  kill(pid, c.sig);
  kill(pid, c.sig);
  const int status = Wait(pid);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + c.sig);
  EXPECT_EQ(Err(), c.line);
  ExpectWholeFiles();
}

INSTANTIATE_TEST_SUITE_P(Signals, EcoSignals,
                         ::testing::Values(SignalCase{SIGTERM, "eco: stopped by signal 15 (SIGTERM)\n"},
                                           SignalCase{SIGINT, "eco: stopped by signal 2 (SIGINT)\n"},
                                           SignalCase{SIGHUP, "eco: stopped by signal 1 (SIGHUP)\n"}),
                         [](const auto& p) { return "Signal" + std::to_string(p.param.sig); });

// GNU timeout signals the program and then its process group: eco gets
// SIGTERM twice. timeout's own status is 124; with --preserve-status it
// passes on eco's.
struct TimeoutCase {
  const char* options;
  int status;
  friend void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << "timeout " << c.options; }
};

class EcoTimeout : public EcoEnding, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(EcoTimeout, TheReportIsWholeAndTheSignalNamed) {
  if (Shell("timeout --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU timeout is not installed";
  const TimeoutCase& c = GetParam();
  EXPECT_EQ(Shell(std::string("timeout ") + c.options + " 2 " + Eco() + " --batch --set EndTime=999999 </dev/null >" +
                  Aside("stdout") + " 2>" + Aside("stderr")),
            c.status);
  EXPECT_EQ(Err(), "eco: stopped by signal 15 (SIGTERM)\n");
  ExpectWholeFiles();
}

INSTANTIATE_TEST_SUITE_P(Timeout, EcoTimeout,
                         ::testing::Values(TimeoutCase{"", 124}, TimeoutCase{"--preserve-status", 128 + SIGTERM}),
                         [](const auto& p) { return std::string(p.param.status == 124 ? "Plain" : "PreserveStatus"); });

// A console that takes nothing (a pipe whose reader never reads) does not
// hold off the signal: one SIGTERM ends the run, the data file holds whole
// lines, the beginning of what the run would have written.
TEST_F(EcoEnding, OneSignalEndsARunWaitingForItsConsole) {
  const std::string whole = ReadFile(Uninterrupted("--set EndTime=2000") / "ECO.DAT");
  int console[2];
  ASSERT_EQ(pipe2(console, O_CLOEXEC), 0);
  const pid_t pid = Start({"--batch", "--set", "EndTime=2000"}, {.console = console[1]});
  close(console[1]);
  ASSERT_GT(pid, 0);
  const bool waits = PollUntil([&] { return WaitsForTheConsole(pid, console[0]); });
  kill(pid, SIGTERM);
  const int status = Wait(pid);
  close(console[0]);
  ASSERT_TRUE(waits) << "the console never filled";
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(Err(), "eco: stopped by signal 15 (SIGTERM)\n");
  ExpectWholeFiles();
  const std::string data = WithoutTimeOfDay(Run("ECO.DAT"));
  EXPECT_LT(data.size(), whole.size());
  EXPECT_EQ(data, WithoutTimeOfDay(whole).substr(0, data.size()));
}

// ---------------------------------------------------------------------------
// A console whose reader has gone: console output stops, the run goes on to
// its end and its files are the same as without the pipe.

TEST_F(EcoEnding, AClosedConsoleStopsTheConsoleOnly) {
  const std::string args = " --batch --set EndTime=200 </dev/null";
  ASSERT_EQ(Shell(Eco() + args + " >" + Aside("stdout") + " 2>" + Aside("stderr")), 0);
  const std::string console = ReadFile(aside_ / "stdout");
  const std::string report = Run("ECO.RPT"), data = Run("ECO.DAT");
  // Far more console output than a pipe holds, so that writes fail once
  // head has gone.
  ASSERT_GT(console.size(), 128u * 1024u);
  fs::remove(run_ / "ECO.RPT");
  fs::remove(run_ / "ECO.DAT");

  ASSERT_EQ(Shell("{ " + Eco() + args + " 2>" + Aside("stderr") + "; echo $? >" + Aside("status") + "; } | head -2 >" +
                  Aside("head")),
            0);
  EXPECT_EQ(ReadFile(aside_ / "status"), "0\n");
  EXPECT_EQ(Err(), "");
  const std::size_t second = console.find('\n', console.find('\n') + 1);
  EXPECT_EQ(ReadFile(aside_ / "head"), console.substr(0, second + 1));
  EXPECT_EQ(Run("ECO.RPT"), report);
  EXPECT_EQ(WithoutTimeOfDay(Run("ECO.DAT")), WithoutTimeOfDay(data));
}

// ---------------------------------------------------------------------------
// A file that cannot be written (FULL, a full device made in the run's
// folder, which takes no byte) is found at its first line: the program ends at once with status 1 and a
// message naming the file, and the other file is whole up to its last line.

struct FullCase {
  const char* option;
  const char* message;
  const char* other;
  friend void PrintTo(const FullCase& c, std::ostream* os) { *os << c.option; }
};

class EcoFullDevice : public EcoEnding, public ::testing::WithParamInterface<FullCase> {};

TEST_P(EcoFullDevice, EndsAtTheFailingLineWithStatus1) {
  const FullCase& c = GetParam();
  if (mknod((run_ / "FULL").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "device nodes are made by root";
  // The run would take hours: only a failure found at once ends it in time.
  EXPECT_EQ(Shell("timeout 60 " + Eco() + " --batch --set EndTime=999999 " + c.option + " </dev/null >" +
                  Aside("stdout") + " 2>" + Aside("stderr")),
            1);
  EXPECT_EQ(Err(), std::string("eco: run-time error: ") + c.message + "\n");
  const std::string other = Run(c.other);
  if (std::string(c.other) == "ECO.DAT") {
    EXPECT_EQ(other, "");  // nothing had come for it yet
  } else {
    // The echo report and the heading of the process report.
    EXPECT_TRUE(WholeLines(other));
    EXPECT_NE(other.find("RECORDED VARIABLES SAVED TO FILE: [FULL]\r\n"), std::string::npos) << other;
    const std::string heading = "V E L K   P R O C E S S   R E P O R T\r\n" + std::string(24, ' ') +
                                "VELK VERSION 5.01 / OCT 1991 (MS-DOS 3.x+)\r\n\r\n\r\n";
    ASSERT_GE(other.size(), heading.size());
    EXPECT_EQ(other.substr(other.size() - heading.size()), heading);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, EcoFullDevice,
    ::testing::Values(
        FullCase{"--report FULL", "cannot write the report file \"FULL\": No space left on device", "ECO.DAT"},
        FullCase{"--data FULL", "cannot write the recorded-data file \"FULL\": No space left on device",
                 "ECO.RPT"}),
    [](const auto& p) { return std::string(p.param.other[4] == 'D' ? "Report" : "Data"); });

// A file that reaches the size limit (RLIMIT_FSIZE) takes only part of the
// write that crosses it: the file is cut back to its last whole line, the
// program ends with status 1 and a message naming the file, and both files
// are the beginning of what a run without the limit writes.
struct SizeLimitCase {
  const char* name;
  rlim_t limit;
  const char* cut;  // the file that reaches it
  const char* message;
  friend void PrintTo(const SizeLimitCase& c, std::ostream* os) { *os << c.name; }
};

class EcoSizeLimit : public EcoEnding, public ::testing::WithParamInterface<SizeLimitCase> {};

TEST_P(EcoSizeLimit, CutsTheFileBackToItsLastWholeLine) {
  const SizeLimitCase& c = GetParam();
  const fs::path whole = Uninterrupted("--set EndTime=200");
  const pid_t pid = Start({"--batch", "--quiet", "--set", "EndTime=200"}, {.fileSizeLimit = c.limit});
  ASSERT_GT(pid, 0);
  const int status = Wait(pid);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Err(), std::string("eco: run-time error: ") + c.message + "\n");
  for (const char* name : {"ECO.RPT", "ECO.DAT"}) {
    SCOPED_TRACE(name);
    const std::string full = WithoutTimeOfDay(ReadFile(whole / name)), part = WithoutTimeOfDay(Run(name));
    if (name == std::string(c.cut)) {
      ASSERT_GT(full.size(), c.limit);
      ASSERT_FALSE(part.empty());
    }
    if (part.empty()) continue;  // nothing had come for it yet
    EXPECT_TRUE(WholeLines(part));
    EXPECT_EQ(part, full.substr(0, part.size()));
  }
}

// The report's echo goes past 1000 bytes before the data file gets a byte;
// the whole report of the run is far below 100000 bytes, the data far above.
INSTANTIATE_TEST_SUITE_P(
    Files, EcoSizeLimit,
    ::testing::Values(
        SizeLimitCase{"Report", 1000, "ECO.RPT", "cannot write the report file \"ECO.RPT\": File too large"},
        SizeLimitCase{"Data", 100000, "ECO.DAT", "cannot write the recorded-data file \"ECO.DAT\": File too large"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// One run writes a report or data file at a time: a second one on the same
// file is refused at once (status 2, one line naming the file and the
// process that holds it) and changes nothing, nor leaves behind a file it
// made for itself.

std::string InUse(const char* role, const char* name, pid_t holder) {
  return std::string("eco: the ") + role + " file \"" + name + "\" is in use: process " + std::to_string(holder) +
         " holds its lock\n";
}

// The files are locked by the test itself, so that they stay as they are.
struct HeldCase {
  const char* name;
  std::map<std::string, std::string> stood;  // the files there before, with their bytes
  const char* locked;                        // one of them
  const char* role;
  friend void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }
};

class EcoFileHeld : public EcoEnding, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(EcoFileHeld, ASecondRunIsRefusedAndTouchesNothing) {
  const HeldCase& c = GetParam();
  for (const auto& [name, bytes] : c.stood) WriteText(run_ / name, bytes);
  const int held = open((run_ / c.locked).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(held, F_SETLK, &lock), 0);
  const int status = Shell(Eco() + " --batch </dev/null >" + Aside("stdout") + " 2>" + Aside("stderr"));
  close(held);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Err(), InUse(c.role, c.locked, getpid()));
  std::set<std::string> names;
  for (const auto& [name, bytes] : c.stood) {
    names.insert(name);
    EXPECT_EQ(Run(name.c_str()), bytes) << name;
  }
  EXPECT_EQ(FileNames(run_), names);
}

INSTANTIATE_TEST_SUITE_P(
    Files, EcoFileHeld,
    ::testing::Values(
        HeldCase{"Report", {{"ECO.RPT", "another run's report\r\n"}}, "ECO.RPT", "report"},
        HeldCase{"DataAlone", {{"ECO.DAT", ";$HEADER\r\n"}}, "ECO.DAT", "recorded-data"},
        HeldCase{"DataBesideAnOldReport",
                 {{"ECO.RPT", "yesterday's report\r\n"}, {"ECO.DAT", ";$HEADER\r\n"}},
                 "ECO.DAT",
                 "recorded-data"}),
    [](const auto& p) { return std::string(p.param.name); });

// Held by a run of eco: the second is refused naming the first, whose files
// stay whole to its end.
TEST_F(EcoEnding, ARunningRunHoldsItsFiles) {
  const pid_t first = Start(kLongRun);
  ASSERT_GT(first, 0);
  ASSERT_TRUE(Running());
  EXPECT_EQ(Shell(Eco() + " --batch </dev/null >/dev/null 2>" + Aside("second")), 2);
  EXPECT_EQ(ReadFile(aside_ / "second"), InUse("report", "ECO.RPT", first));
  EXPECT_EQ(Shell(Eco() + " --batch --report OTHER.RPT </dev/null >/dev/null 2>" + Aside("second")), 2);
  EXPECT_EQ(ReadFile(aside_ / "second"), InUse("recorded-data", "ECO.DAT", first));
  EXPECT_EQ(FileNames(run_), (std::set<std::string>{"ECO.RPT", "ECO.DAT"}));
  kill(first, SIGTERM);
  const int status = Wait(first);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  ExpectWholeFiles();
}

// A pipe is no file to hold: two runs send their data to one fifo at once,
// line by line.
TEST_F(EcoEnding, TwoRunsShareAPipe) {
  const fs::path fifo = run_ / "data.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The test reads the fifo to its end, which comes once the last writer
  // (the test's own, which keeps it open until the runs are there) closes it.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  fcntl(reader, F_SETFL, 0);
  // The first run holds the fifo open while it waits for its console.
  int console[2];
  ASSERT_EQ(pipe2(console, O_CLOEXEC), 0);
  std::string received;
  std::thread drain([&] {
    char buf[65536];
    for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) received.append(buf, static_cast<std::size_t>(n));
  });
  const pid_t first = Start({"--batch", "--set", "EndTime=2000", "--data", "data.fifo"}, {.console = console[1]});
  close(console[1]);
  const bool waits = PollUntil([&] { return WaitsForTheConsole(first, console[0]); });
  const int second = Shell(Eco() + " --batch --quiet --set EndTime=200 --report SECOND.RPT --data data.fifo </dev/null"
                           " >/dev/null 2>" + Aside("second"));
  int status = 0;
  const bool firstRan = waitpid(first, &status, WNOHANG) == 0;
  kill(first, SIGTERM);
  status = Wait(first);
  close(console[0]);
  close(writer);
  drain.join();
  close(reader);
  ASSERT_TRUE(waits) << "the first run's console never filled";
  EXPECT_TRUE(firstRan) << "the first run ended before the second";
  EXPECT_EQ(second, 0) << ReadFile(aside_ / "second");
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  // Both runs' headers, among whole lines.
  std::size_t headers = 0;
  for (std::size_t at = received.find(";$HEADER\r\n"); at != std::string::npos;
       at = received.find(";$HEADER\r\n", at + 1))
    ++headers;
  EXPECT_EQ(headers, 2u);
  EXPECT_TRUE(WholeLines(received));
}

// ---------------------------------------------------------------------------
// Runs that would never end, or never stop writing.

// A recording delta too small to move the save time on: the run is refused
// before it starts (status 2), or it ends with a line saying why and the
// summary follows.
class EcoTinyRecordDelta : public EcoEnding, public ::testing::WithParamInterface<const char*> {};

TEST_P(EcoTinyRecordDelta, DoesNotHang) {
  const int status = Shell("timeout 60 " + Eco() + " --batch --set RecordDelta=" + GetParam() + " </dev/null >" +
                           Aside("stdout") + " 2>" + Aside("stderr"));
  ASSERT_TRUE(status == 0 || status == 2) << "status " << status << "\n" << Err();
  if (status == 2) return;
  const std::string report = Run("ECO.RPT");
  const std::size_t line = report.find("\r\n RECORDING DELTA TOO SMALL, RUN ENDED AT TIME: ");
  ASSERT_NE(line, std::string::npos) << report;
  EXPECT_NE(report.find("V E L K   S U M M A R Y   R E P O R T", line), std::string::npos);
  EXPECT_NE(ReadFile(aside_ / "stdout").find(" RECORDING DELTA TOO SMALL, RUN ENDED AT TIME: "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Deltas, EcoTinyRecordDelta, ::testing::Values("1e-30", "1e-20", "1e-15"),
                         [](const auto& p) { return "Exponent" + std::string(p.param).substr(3); });

// Error limits that no step can meet: the first 100 local-error lines of the
// run, then one line saying that further ones are counted only, and their
// number at the end of the run, on the console and in the report alike.
TEST_F(EcoEnding, LocalErrorLinesStopAfter100) {
  ASSERT_EQ(Shell(Eco() + " --batch --set RelError=1e-12 </dev/null >" + Aside("stdout") + " 2>" + Aside("stderr")),
            0);
  auto errorLines = [](const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      if (text.find("LOCAL ERROR", at) < end) lines.push_back(text.substr(at, end - at));
    return lines;
  };
  const std::string report = Run("ECO.RPT");
  const std::vector<std::string> lines = errorLines(report);
  ASSERT_EQ(lines.size(), 102u);
  for (std::size_t i = 0; i < 100; ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(" SPECIFIED LOCAL ERROR EXCEEDED AT TIME: +[0-9]+\\.[0-9]{6}")))
        << lines[i];
  EXPECT_EQ(lines[100], " FURTHER LOCAL ERROR MESSAGES OF THIS RUN ARE COUNTED ONLY");
  EXPECT_TRUE(std::regex_match(lines[101], std::regex(" [1-9][0-9]* FURTHER LOCAL ERROR MESSAGES SUPPRESSED")))
      << lines[101];
  // In the report the note follows the hundredth line at once, and the count
  // ends the process report, before the summary.
  EXPECT_NE(report.find(lines[99] + "\r\n" + lines[100] + "\r\n"), std::string::npos);
  EXPECT_LT(report.find(lines[101]), report.find("V E L K   S U M M A R Y"));
  // The console has the same lines, between its lines of the clock.
  EXPECT_EQ(errorLines(ReadFile(aside_ / "stdout")), lines);
}

// ---------------------------------------------------------------------------
// The menu left without a run leaves yesterday's files as they were, and
// makes none where there were none.

struct KeepCase {
  const char* name;
  int cols, rows;       // the terminal's size
  const char* shown;    // what the screen shows before the key
  const char* key;
  std::set<std::string> stood;  // the files there before
  friend void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }
};

class MenuKeepsFiles : public velk::e2e::TmuxSession, public ::testing::WithParamInterface<KeepCase> {
 protected:
  MenuKeepsFiles() : TmuxSession("velk_keep", "velk-keep", false) {}
};

TEST_P(MenuKeepsFiles, LeavingWithoutARunKeepsTheirBytes) {
  const KeepCase& c = GetParam();
  const std::map<std::string, std::string> yesterday{{"ECO.RPT", "yesterday's report\r\n"},
                                                     {"ECO.DAT", ";$HEADER\r\n; yesterday's data\r\n"}};
  for (const std::string& name : c.stood) WriteText(dir_ / name, yesterday.at(name));
  const std::string program = "env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " + Quote(ECO_BINARY);
  const std::string pane = "sh -c " + Quote(program + "; echo EXIT=$?; exec sleep 120");
  ASSERT_EQ(Tmux("new-session -d -s eco -x " + std::to_string(c.cols) + " -y " + std::to_string(c.rows) + " -c " +
                 Quote(dir_.string()) + " " + Quote(pane))
                .first,
            0);
  started_ = true;
  auto has = [](const std::string& text) {
    return [text](const velk::e2e::Pane& p) { return p.Has(text); };
  };
  ASSERT_TRUE(WaitUntil(has(c.shown))) << Capture().All();
  Keys(c.key);
  ASSERT_TRUE(WaitUntil(has("EXIT=0"))) << Capture().All();
  for (const std::string& name : c.stood) EXPECT_EQ(ReadFile(dir_ / name), yesterday.at(name)) << name;
  EXPECT_EQ(FileNames(dir_), c.stood);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MenuKeepsFiles,
    ::testing::Values(
        KeepCase{"AltX", 80, 25, "About Velk", "M-x", {"ECO.RPT", "ECO.DAT"}},
        KeepCase{"AltXWithoutFiles", 80, 25, "About Velk", "M-x", {}},
        KeepCase{"AltXWithAReportOnly", 80, 25, "About Velk", "M-x", {"ECO.RPT"}},
        KeepCase{"EscOnTheTooSmallScreen", 60, 20, "Make it larger, or press Esc to quit.", "Escape",
                 {"ECO.RPT", "ECO.DAT"}},
        KeepCase{"EscOnTheTooSmallScreenWithoutFiles", 60, 20, "Make it larger, or press Esc to quit.", "Escape", {}}),
    [](const ::testing::TestParamInfo<KeepCase>& c) { return std::string(c.param.name); });

}  // namespace
