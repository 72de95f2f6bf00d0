// eco started on a terminal that cannot show the menu: one line of its own
// that points to --batch, exit status 2, and yesterday's files as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "test_files.hpp"
#include "tmux_session.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velk::e2e;
using velk::test_files::FileNames;
using velk::test_files::ReadFile;
using velk::test_files::WriteBytes;

struct Terminal {
  const char* what;
  const char* settings;  // env's words for the terminal type
  const char* why;
  friend void PrintTo(const Terminal& t, std::ostream* os) { *os << t.what; }
};

std::string NameOf(const ::testing::TestParamInfo<Terminal>& t) { return t.param.what; }

class NoTerminal : public TmuxSession, public ::testing::WithParamInterface<Terminal> {
 protected:
  NoTerminal() : TmuxSession("velk_noterm", "velk-noterm", false) {}
};

TEST_P(NoTerminal, SaysSoInOneLineAndKeepsTheFiles) {
  const std::string yesterday = "yesterday's report\r\n";
  WriteBytes(dir_ / "ECO.RPT", std::vector<std::uint8_t>(yesterday.begin(), yesterday.end()));
  ASSERT_NO_FATAL_FAILURE(Launch({}, GetParam().settings));
  ASSERT_TRUE(WaitUntil([](const Pane& p) { return p.Has("EXIT="); })) << Capture().All();
  // The pane wraps the line at 80 columns; its rows read on as one text.
  const Pane p = Capture();
  std::string text;
  for (int r = 1; r <= 25; ++r) text += p.Row(r);
  const std::string line = std::string("eco: the set-up menu cannot be shown: ") + GetParam().why +
                           "; use --batch to run without it";
  EXPECT_EQ(text.find(line), 0u) << text;
  EXPECT_TRUE(p.Has("EXIT=2")) << p.All();
  EXPECT_EQ(ReadFile(dir_ / "ECO.RPT"), yesterday);
  EXPECT_EQ(FileNames(dir_), (std::set<std::string>{"ECO.RPT"}));
}

INSTANTIATE_TEST_SUITE_P(
    Types, NoTerminal,
    ::testing::Values(Terminal{"Unset", "-u TERM", "TERM is not set, so the terminal type is unknown"},
                      Terminal{"Empty", "TERM=", "TERM is not set, so the terminal type is unknown"},
                      Terminal{"Unknown", "TERM=no-such-terminal",
                               "the terminal type 'no-such-terminal' is unknown"},
                      Terminal{"Dumb", "TERM=dumb", "the terminal type 'dumb' cannot move the cursor"}),
    NameOf);

}  // namespace
