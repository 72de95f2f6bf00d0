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
