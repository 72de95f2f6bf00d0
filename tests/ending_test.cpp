// How eco ends when the run does not: signals (one or several, straight or
// through GNU timeout), a console whose reader goes away, a file that cannot
// be written, runs that would never end or never stop writing, and the menu
// left without a run. What the user sees is tested: the exit status, the
// line on standard error, and the bytes of the files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "eco_run_dirs.hpp"
#include "test_files.hpp"
#include "tmux_session.hpp"

namespace {

namespace fs = std::filesystem;
using velk::e2e::PollUntil;
using velk::e2e::Quote;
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

class EcoEnding : public velk::test_files::EcoRunDirs {
 protected:
  EcoEnding() : EcoRunDirs("velk_ending") {}

  // Starts eco in the run directory, its output aside; its process id.
  pid_t Start(const std::vector<std::string>& args) const {
    std::vector<std::string> all{ECO_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string dir = run_.string(), out = (aside_ / "stdout").string(), err = (aside_ / "stderr").string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || o < 0 || e < 0 || chdir(dir.c_str()) != 0) _exit(126);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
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
// A file that cannot be written (/dev/full, a device that takes no byte) is
// found at its first line: the program ends at once with status 1 and a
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
    EXPECT_NE(other.find("RECORDED VARIABLES SAVED TO FILE: [/dev/full]\r\n"), std::string::npos) << other;
    const std::string heading = "V E L K   P R O C E S S   R E P O R T\r\n" + std::string(24, ' ') +
                                "VELK VERSION 5.01 / OCT 1991 (MS-DOS 3.x+)\r\n\r\n\r\n";
    ASSERT_GE(other.size(), heading.size());
    EXPECT_EQ(other.substr(other.size() - heading.size()), heading);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, EcoFullDevice,
    ::testing::Values(
        FullCase{"--report /dev/full", "cannot write the report file \"/dev/full\": No space left on device", "ECO.DAT"},
        FullCase{"--data /dev/full", "cannot write the recorded-data file \"/dev/full\": No space left on device",
                 "ECO.RPT"}),
    [](const auto& p) { return std::string(p.param.other[4] == 'D' ? "Report" : "Data"); });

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
// The menu left without a run leaves yesterday's files as they were.

struct KeepCase {
  const char* name;
  int cols, rows;       // the terminal's size
  const char* shown;    // what the screen shows before the key
  const char* key;
};

class MenuKeepsFiles : public velk::e2e::TmuxSession, public ::testing::WithParamInterface<KeepCase> {
 protected:
  MenuKeepsFiles() : TmuxSession("velk_keep", "velk-keep", false) {}
};

TEST_P(MenuKeepsFiles, LeavingWithoutARunKeepsTheirBytes) {
  const KeepCase& c = GetParam();
  const std::string report = "yesterday's report\r\n", data = ";$HEADER\r\n; yesterday's data\r\n";
  WriteText(dir_ / "ECO.RPT", report);
  WriteText(dir_ / "ECO.DAT", data);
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
  EXPECT_EQ(ReadFile(dir_ / "ECO.RPT"), report);
  EXPECT_EQ(ReadFile(dir_ / "ECO.DAT"), data);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MenuKeepsFiles,
    ::testing::Values(KeepCase{"AltX", 80, 25, "About Velk", "M-x"},
                      KeepCase{"EscOnTheTooSmallScreen", 60, 20, "Make it larger, or press Esc to quit.", "Escape"}),
    [](const ::testing::TestParamInfo<KeepCase>& c) { return std::string(c.param.name); });

}  // namespace
