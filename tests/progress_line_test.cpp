// The progress line of a batch run, on a terminal: eco in a tmux pane whose
// every byte is logged as well, so that a line drawn and erased again is
// seen. It shows where the console lines go elsewhere and nowhere else,
// leaves the screen as it was when the run ends, by itself or by a signal,
// and changes no file.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>

#include "test_files.hpp"
#include "tmux_session.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velk::e2e;
using velk::test_files::ReadFile;

const std::string kPinned = "SOURCE_DATE_EPOCH=951868770";
// The words of the line, with its figures left open.
const std::regex kLine(
    "eco: run [0-9]+( of [0-9]+)?, [0-9]+\\.[0-9]% of EndTime, [0-9]+:[0-9]{2} elapsed, "
    "(about [0-9:]+ left|time left unknown)");

class ProgressPane : public TmuxSession {
 protected:
  ProgressPane() : TmuxSession("velk_progress", "velk-progress", false) {}

  // Starts eco with args and the shell's redirections in the pane, once the
  // pane's output is logged; the shell writes eco's pid and, after it, its
  // exit status.
  void Start(const std::string& args, const std::string& redirections) {
    const std::string eco = "env " + kPinned + " LANG=C.UTF-8 " + Quote(ECO_BINARY) + " " + args + " " + redirections;
    const std::string script = "while [ ! -e go ]; do sleep 0.02; done; " + eco +
                               " & echo $! > eco.pid; wait $!; echo EXIT=$?; exec sleep 120";
    ASSERT_EQ(Tmux("new-session -d -s eco -x 80 -y 25 -c " + Quote(dir_.string()) + " " +
                   Quote("sh -c " + Quote(script)))
                  .first,
              0);
    started_ = true;
    ASSERT_EQ(Tmux("pipe-pane -t eco -o " + Quote("cat > " + Quote((dir_ / "pane.log").string()))).first, 0);
    velk::test_files::WriteText(dir_ / "go", "");
  }
  std::string Log() const { return ReadFile(dir_ / "pane.log"); }
  // Waits for the exit status in the log, which has all that came before.
  bool Ended() const {
    return PollUntil([&] { return Log().find("EXIT=") != std::string::npos; }, std::chrono::seconds(20));
  }
  // The same run outside any terminal and without the line, in a directory
  // of its own: the files it leaves there.
  fs::path Unwatched(const std::string& args) const {
    const fs::path ref = dir_ / "ref";
    fs::create_directory(ref);
    EXPECT_EQ(Shell("cd " + Quote(ref.string()) + " && env " + kPinned + " " + Quote(ECO_BINARY) + " " + args +
                    " --no-progress </dev/null >out.txt 2>/dev/null; echo $?")
                  .second,
              "0\n");
    return ref;
  }
};

bool HasLine(const std::string& text) { return std::regex_search(text, kLine); }

struct Watch {
  const char* what;
  const char* args;
  const char* redirections;
  bool shown;
  const char* first;  // the start of the first line drawn
  friend void PrintTo(const Watch& w, std::ostream* os) { *os << w.what; }
};

class ProgressShown : public ProgressPane, public ::testing::WithParamInterface<Watch> {};

TEST_P(ProgressShown, WhereTheConsoleGoesElsewhereAndIsErasedAtTheEnd) {
  const Watch& w = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(w.args, w.redirections));
  ASSERT_TRUE(Ended()) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("EXIT=0"), std::string::npos) << log;
  EXPECT_EQ(HasLine(log), w.shown) << log;
  // The first draw is at the start of the first run, before its clock moves.
  if (w.shown) {
    EXPECT_NE(log.find(std::string("\r") + w.first + ", 0.0% of EndTime, "), std::string::npos) << log;
  }
  // Off the screen at the end: the shell's line stands where it stood.
  const Pane p = Capture();
  EXPECT_FALSE(p.Has("of EndTime")) << p.All();
  if (w.shown) {
    EXPECT_EQ(p.Row(1).substr(0, 7), "EXIT=0 ") << p.All();
  }
  // Nothing of it goes into a file.
  const fs::path ref = Unwatched(w.args);
  for (const char* file : {"ECO.RPT", "ECO.DAT"}) {
    EXPECT_EQ(ReadFile(dir_ / file), ReadFile(ref / file)) << file;
  }
  if (fs::exists(dir_ / "out.txt")) {
    EXPECT_EQ(ReadFile(dir_ / "out.txt"), ReadFile(ref / "out.txt"));
  }
  if (fs::exists(dir_ / "err.txt")) {
    EXPECT_EQ(ReadFile(dir_ / "err.txt"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ProgressShown,
    ::testing::Values(Watch{"ConsoleToAFile", "--batch", "> out.txt", true, "eco: run 1 of 1"},
                      Watch{"Quiet", "--batch --quiet", "", true, "eco: run 1 of 1"},
                      Watch{"OneRunOfThree", "--batch --quiet --run 2 --set NumberOfRuns=3", "", true,
                            "eco: run 2 of 3"},
                      Watch{"ConsoleOnTheTerminal", "--batch", "", false, ""},
                      Watch{"NoProgress", "--batch --no-progress", "> out.txt", false, ""},
                      Watch{"StandardErrorToAFile", "--batch --quiet", "2> err.txt", false, ""}),
    [](const auto& p) { return std::string(p.param.what); });

// A run ended by a signal takes the line off the screen before the line
// that names the signal; the exit status is 128 + its number.
TEST_F(ProgressPane, ASignalErasesTheLine) {
  ASSERT_NO_FATAL_FAILURE(Start("--batch --set EndTime=999999", "> out.txt"));
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return HasLine(p.Row(1)); })) << Capture().All();
  EXPECT_TRUE(std::regex_match(Capture().Row(1), std::regex("eco: run 1 of 1, .* *"))) << Capture().All();
  std::string pid;
  ASSERT_TRUE(PollUntil([&] { return !(pid = ReadFile(dir_ / "eco.pid")).empty(); }));
  ASSERT_EQ(kill(std::stoi(pid), SIGTERM), 0);
  ASSERT_TRUE(Ended()) << Log();
  const Pane p = Capture();
  EXPECT_EQ(p.Row(1), "eco: stopped by signal 15 (SIGTERM)" + std::string(80 - 35, ' ')) << p.All();
  EXPECT_EQ(p.Row(2).substr(0, 9), "EXIT=143 ") << p.All();
  EXPECT_FALSE(p.Has("of EndTime")) << p.All();
}

// --no-progress is an option of the batch set-up, as --quiet is.
TEST(ProgressOption, GoesWithTheBatchSetUp) {
  const std::string eco = Quote(ECO_BINARY);
  EXPECT_EQ(Shell(eco + " --no-progress 2>&1 </dev/null; echo $?").second,
            "eco: --no-progress goes with --batch or --save\n" + Shell(eco + " --help").second + "2\n");
  EXPECT_NE(Shell(eco + " --help").second.find("\n  --no-progress      with --batch: "), std::string::npos);
}

}  // namespace
