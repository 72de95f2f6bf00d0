// One signal ends eco in good order wherever it waits: with standard error
// a pipe nobody reads or a terminal held by Ctrl-S (the line naming the
// signal is given up, never waited for), and in the set-up menu, busy when
// the signal comes or idle, which then leaves no file it made. What the user
// sees is tested: the exit status, standard error, the screen and the files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "eco_run_dirs.hpp"
#include "test_files.hpp"
#include "tmux_session.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velk::e2e;
using velk::test_files::FileNames;
using velk::test_files::ReadFile;
using velk::test_files::WriteText;

// ---------------------------------------------------------------------------
// Standard error a pipe: one that nobody reads and that is full holds off no
// signal, and the line naming the signal is given up whole; one with room
// takes the line whole.

const std::string kStopped = "eco: stopped by signal 15 (SIGTERM)\n";

// The report has its echo and ends with a whole line; the data file holds
// whole data lines.
void ExpectWholeFiles(const fs::path& dir) {
  const std::string report = ReadFile(dir / "ECO.RPT"), data = ReadFile(dir / "ECO.DAT");
  EXPECT_NE(report.find("V E L K   P R O C E S S   R E P O R T\r\n"), std::string::npos) << report;
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
  ASSERT_NE(data.find(";$DATA\r\n"), std::string::npos);
  EXPECT_EQ(data.substr(data.size() - 2), "\r\n");
}

struct PipeCase {
  const char* name;
  bool filled;
  friend void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }
};

class StandardErrorPipe : public velk::test_files::EcoRunDirs, public ::testing::WithParamInterface<PipeCase> {
 protected:
  StandardErrorPipe() : EcoRunDirs("velk_signal_pipe") {}
};

TEST_P(StandardErrorPipe, OneSignalEndsTheRun) {
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  // Filled to the brim by the test, which then reads nothing until eco has
  // ended; eco gets it as it would from a shell, waiting writes and all.
  std::string fill;
  if (GetParam().filled) {
    ASSERT_EQ(fcntl(err[1], F_SETFL, O_NONBLOCK), 0);
    const std::string block(4096, 'x');
    for (ssize_t w; (w = write(err[1], block.data(), block.size())) > 0;) fill.append(block, 0, std::size_t(w));
    ASSERT_EQ(fcntl(err[1], F_SETFL, 0), 0);
  }
  const std::string dir = run_.string(), out = (aside_ / "stdout").string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(err[1], 2);
    execl(ECO_BINARY, ECO_BINARY, "--batch", "--set", "EndTime=999999", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  close(err[1]);
  const bool running = PollUntil([&] { return ReadFile(run_ / "ECO.DAT").find(";$DATA\r\n") != std::string::npos; });
  kill(pid, SIGTERM);
  int status = -1;
  const bool ended = PollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(20));
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::string received;
  char buf[65536];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) received.append(buf, std::size_t(n));
  close(err[0]);
  ASSERT_TRUE(running);
  ASSERT_TRUE(ended) << "one SIGTERM did not end eco";
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  // A full pipe gets nothing of the line, not part of it.
  EXPECT_EQ(received, fill + (GetParam().filled ? "" : kStopped));
  ExpectWholeFiles(run_);
}

INSTANTIATE_TEST_SUITE_P(Pipes, StandardErrorPipe,
                         ::testing::Values(PipeCase{"Full", true}, PipeCase{"WithRoom", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// eco in a tmux pane, started by a script of the test's, with the pane's
// output logged.

class SignalPane : public TmuxSession {
 protected:
  SignalPane() : TmuxSession("velk_signal", "velk-signal", false) {}

  void StartScript(const std::string& script) {
    ASSERT_EQ(Tmux("new-session -d -s eco -x 80 -y 25 -c " + Quote(dir_.string()) + " " +
                   Quote("sh -c " + Quote("while [ ! -e go ]; do sleep 0.02; done; " + script)))
                  .first,
              0);
    started_ = true;
    ASSERT_EQ(Tmux("pipe-pane -t eco -o " + Quote("cat > " + Quote((dir_ / "pane.log").string()))).first, 0);
    WriteText(dir_ / "go", "");
  }
  std::string Eco(const std::string& args) const {
    return "env TERM=xterm-256color SOURCE_DATE_EPOCH=951868770 LANG=C.UTF-8 LC_ALL=C.UTF-8 " + Quote(ECO_BINARY) +
           " " + args;
  }
  pid_t Pid() const {
    std::string pid;
    EXPECT_TRUE(PollUntil([&] { return !(pid = ReadFile(dir_ / "eco.pid")).empty() && pid.back() == '\n'; }));
    return pid.empty() ? -1 : std::stoi(pid);
  }
  // eco's exit status, which the script writes to a file (the pane may be
  // held), or "" when eco has not ended within the limit.
  std::string Status() const {
    std::string status;
    PollUntil([&] { return !(status = ReadFile(dir_ / "eco.status")).empty() && status.back() == '\n'; },
              std::chrono::seconds(15));
    return status;
  }
  std::size_t LogSize() const { return ReadFile(dir_ / "pane.log").size(); }
};

// A batch run with its progress line on a terminal that Ctrl-S holds: one
// SIGTERM ends it, and after Ctrl-Q the screen never shows the line naming
// the signal behind the progress line.
TEST_F(SignalPane, ATerminalHeldByCtrlSHoldsOffNoSignal) {
  ASSERT_NO_FATAL_FAILURE(StartScript(Eco("--batch --set EndTime=999999") +
                                      " > out.txt & echo $! > eco.pid; wait $!; echo $? > eco.status; "
                                      "echo EXIT=$(cat eco.status); exec sleep 120"));
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return p.Row(1).find("% of EndTime") != std::string::npos; }))
      << Capture().All();
  const pid_t pid = Pid();
  ASSERT_GT(pid, 0);
  Keys("C-s");
  // Held: the line, drawn ten times a second, no longer reaches the pane.
  std::size_t before = 0;
  int still = 0;
  ASSERT_TRUE(PollUntil([&] {
    const std::size_t now = LogSize();
    still = now == before ? still + 1 : 0;
    before = now;
    return still >= 15;
  }));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  const std::string status = Status();
  Keys("C-q");
  ASSERT_EQ(status, "143\n") << "one SIGTERM did not end eco";
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return p.Has("EXIT=143"); })) << Capture().All();
  const Pane p = Capture();
  for (int row = 1; row <= 25; ++row) {
    const std::string text = p.Row(row);
    const std::size_t at = text.find("eco: stopped by signal");
    if (at != std::string::npos) {
      EXPECT_EQ(at, 0u) << p.All();
    }
  }
  ExpectWholeFiles(dir_);
}

// ---------------------------------------------------------------------------
// The menu: a signal ends it at once, whether it waits for a key or is busy
// when the signal comes, and leaves what Quit leaves: no file it made, the
// files that were there as they were.

const std::map<std::string, std::string> kYesterday{{"ECO.RPT", "yesterday's report\r\n"},
                                                   {"ECO.DAT", ";$HEADER\r\n; yesterday's data\r\n"}};

struct MenuCase {
  const char* name;
  int sig;
  std::set<std::string> stood;  // the files there before
  friend void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }
};

class MenuSignal : public SignalPane, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuSignal, WaitingForAKeyLeavesNoNewFile) {
  const MenuCase& c = GetParam();
  for (const std::string& name : c.stood) WriteText(dir_ / name, kYesterday.at(name));
  ASSERT_NO_FATAL_FAILURE(StartScript("sh -c 'echo $$ > eco.pid; exec \"$@\"' sh " + Eco("") +
                                      "; echo $? > eco.status; echo EXIT=$(cat eco.status); exec sleep 120"));
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return p.Has("About Velk"); })) << Capture().All();
  const pid_t pid = Pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, c.sig), 0);
  EXPECT_EQ(Status(), std::to_string(128 + c.sig) + "\n");
  ASSERT_TRUE(WaitUntil([&](const Pane& p) { return p.Has("EXIT=" + std::to_string(128 + c.sig)); }))
      << Capture().All();
  std::set<std::string> expected = c.stood;
  for (const char* other : {"go", "eco.pid", "eco.status", "pane.log"}) expected.insert(other);
  EXPECT_EQ(FileNames(dir_), expected);
  for (const std::string& name : c.stood) EXPECT_EQ(ReadFile(dir_ / name), kYesterday.at(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, MenuSignal,
    ::testing::Values(MenuCase{"TermWithoutFiles", SIGTERM, {}},
                      MenuCase{"HupWithAReportOnly", SIGHUP, {"ECO.RPT"}},
                      MenuCase{"IntWithBothFiles", SIGINT, {"ECO.RPT", "ECO.DAT"}}),
    [](const auto& p) { return std::string(p.param.name); });

// A signal that comes while the menu is busy drawing (its output held by
// the test, as a terminal that is slow to take it holds it) ends eco as
// soon as the drawing is done, without a key.
TEST_F(SignalPane, ASignalWhileTheMenuIsBusyEndsItWithoutAKey) {
  if (Shell("python3 -c 'import termios' 2>/dev/null").first != 0) GTEST_SKIP() << "python3 is not installed";
  const std::string flow = "python3 -c 'import termios; termios.tcflow(1, termios.TCOO";
  // eco reads the pane's terminal; beside it the script holds and lets go
  // of the terminal's output when the test asks.
  ASSERT_NO_FATAL_FAILURE(StartScript(
      "exec 3<&0; ( sh -c 'echo $$ > eco.pid; exec \"$@\"' sh " + Eco("") +
      " <&3 3<&-; echo $? > eco.status ) & "
      "while [ ! -e eco.status ]; do "
      "if [ -e hold ]; then rm -f hold; " + flow + "FF)'; : > held; fi; "
      "if [ -e release ]; then rm -f release; " + flow + "N)'; : > released; fi; "
      "sleep 0.02; done; echo EXIT=$(cat eco.status); exec sleep 120"));
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return p.Has("About Velk"); })) << Capture().All();
  const pid_t pid = Pid();
  ASSERT_GT(pid, 0);
  WriteText(dir_ / "hold", "");
  ASSERT_TRUE(PollUntil([&] { return fs::exists(dir_ / "held"); }));
  // The reads eco has made: the key is read once their count grows.
  auto reads = [&] {
    const std::string io = ReadFile("/proc/" + std::to_string(pid) + "/io");
    const std::size_t at = io.find("syscr: ");
    return at == std::string::npos ? -1L : std::stol(io.substr(at + 7));
  };
  const long before = reads();
  ASSERT_GE(before, 0);
  Type("F");  // opens the File box: a drawing that the held terminal holds up
  ASSERT_TRUE(PollUntil([&] { return reads() > before; }));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  WriteText(dir_ / "release", "");
  EXPECT_EQ(Status(), "143\n") << "eco waited for a key after the signal";
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return p.Has("EXIT=143"); })) << Capture().All();
  EXPECT_FALSE(fs::exists(dir_ / "ECO.RPT"));
  EXPECT_FALSE(fs::exists(dir_ / "ECO.DAT"));
}

}  // namespace
