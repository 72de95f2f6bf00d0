// The eco program as a user starts it: options, exit statuses, the files it
// creates and the console lines, each run in a fresh directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using velk::test_files::FileNames;
using velk::test_files::MakeScratchDir;
using velk::test_files::ReadFile;
using velk::test_files::WriteBytes;

const std::string kB32(32, ' ');

// A configuration file: the signature and an all-zero image of the eight
// blocks, with the given bytes put at their file offsets.
Bytes Config(std::vector<std::pair<int, Bytes>> puts, std::size_t size = 6616) {
  Bytes file(6616, 0);
  const std::string sig = "VELK 5.01 Common\x1A";
  std::copy(sig.begin(), sig.end(), file.begin());
  for (const auto& [at, b] : puts) std::copy(b.begin(), b.end(), file.begin() + at);
  file.resize(size);
  return file;
}
constexpr int kRunNumberAt = 17 + 2;
constexpr int kNumberOfRunsAt = 17 + 4;
constexpr int kUserNameAt = 23;
constexpr int kNumDDAt = 115 + 24;
constexpr int kNumRecordedAt = 5663;

struct Result {
  int status = -1;
  std::string out, err;
};

class EcoProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeScratchDir("velk_cli");
    ASSERT_FALSE(root_.empty());
    fs::create_directory(run_ = root_ / "run");
    fs::create_directory(aside_ = root_ / "aside");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs eco in the run directory; its output is kept aside.
  Result Eco(const std::string& args) {
    const std::string cmd = "cd '" + run_.string() + "' && '" ECO_BINARY "' " + args + " >'" +
                            (aside_ / "stdout").string() + "' 2>'" + (aside_ / "stderr").string() + "' </dev/null";
    const int rc = std::system(cmd.c_str());
    Result r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadFile(aside_ / "stdout");
    r.err = ReadFile(aside_ / "stderr");
    return r;
  }
  std::set<std::string> RunFiles() const { return FileNames(run_); }
  std::string Aside(const std::string& name, const Bytes& content) {
    WriteBytes(aside_ / name, content);
    return "'" + (aside_ / name).string() + "'";
  }

  fs::path root_, run_, aside_;
};

// The console lines, each of which must end in CR LF.
std::vector<std::string> ConsoleLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated console line: " << out.substr(at);
      break;
    }
    const std::string line = out.substr(at, end - at);
    EXPECT_EQ(line.find('\n'), std::string::npos) << "bare line feed in " << line;
    lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

int CountStarting(const std::vector<std::string>& lines, const std::string& mark) {
  int n = 0;
  for (const auto& l : lines) n += l.rfind(mark, 0) == 0;
  return n;
}

// Free memory at entry, "A  ", "B  " ... "C  " (whatever the run writes
// between them), the calendar's address, "D  ", "E  ", free memory at the end.
void ExpectTrace(const std::string& out, int runs) {
  const std::vector<std::string> l = ConsoleLines(out);
  ASSERT_GE(l.size(), 8u) << out;
  const std::regex number("[0-9]+"), a("A  [0-9]+"), b("B  [0-9]+"), c("C  [0-9]+"), d("D  [0-9]+"),
      e("E  [0-9]+"), address("CalendarPtr -> \\$[0-9A-F]{4}:[0-9A-F]{4}");
  const std::size_t n = l.size();
  EXPECT_TRUE(std::regex_match(l[0], number)) << l[0];
  EXPECT_TRUE(std::regex_match(l[1], a)) << l[1];
  EXPECT_TRUE(std::regex_match(l[2], b)) << l[2];
  EXPECT_TRUE(std::regex_match(l[n - 5], c)) << l[n - 5];
  EXPECT_TRUE(std::regex_match(l[n - 4], address)) << l[n - 4];
  EXPECT_NE(l[n - 4], "CalendarPtr -> $0000:0000");
  EXPECT_TRUE(std::regex_match(l[n - 3], d)) << l[n - 3];
  EXPECT_TRUE(std::regex_match(l[n - 2], e)) << l[n - 2];
  EXPECT_TRUE(std::regex_match(l[n - 1], number)) << l[n - 1];
  EXPECT_EQ(CountStarting(l, "B  "), runs);
  EXPECT_EQ(CountStarting(l, "C  "), runs);
  EXPECT_EQ(CountStarting(l, "A  "), 1);
}

TEST_F(EcoProgram, BatchRunCreatesBothFilesAndWritesTheTrace) {
  const Result r = Eco("--batch");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunFiles(), (std::set<std::string>{"ECO.DAT", "ECO.RPT"}));
  ExpectTrace(r.out, 1);
}

TEST_F(EcoProgram, FileNamesFromTheCommandLine) {
  const Result r = Eco("--report R.RPT --data D.DAT --batch");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunFiles(), (std::set<std::string>{"D.DAT", "R.RPT"}));
}

TEST_F(EcoProgram, AReportFileThatCannotBeCreatedEndsWithError1008OnStandardError) {
  const Result r = Eco("--batch --report no_such_dir/x.rpt");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(RunFiles().empty());  // in particular no data file
  EXPECT_TRUE(std::regex_match(r.out, std::regex("[0-9]+\r\n"))) << r.out;
  EXPECT_NE(r.err.find(std::string(44, ' ') + "V E L K   E R R O R   R E P O R T\r\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\r\n" + kB32 + "VELK PROCESSOR ERROR  1008 RprtFileName INVALID\r\n" + kB32 +
                       "UNABLE TO OPEN FILE: \"no_such_dir/x.rpt\"\r\n"),
            std::string::npos)
      << r.err;
}

TEST_F(EcoProgram, ADataFileThatCannotBeCreatedEndsWithError1009InTheReport) {
  const Result r = Eco("--batch --data no_such_dir/x.dat");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(RunFiles(), (std::set<std::string>{"ECO.RPT"}));
  const std::string report = ReadFile(run_ / "ECO.RPT");
  // Nothing was written before the report; there is no calendar yet.
  const std::string head = "\r\n\r\n" + std::string(44, ' ') + "V E L K   E R R O R   R E P O R T\r\n\r\n\r\n" +
                           kB32 + "SIMULATION TERMINATED AT       0.0000\r\n\r\n" + kB32 +
                           "    0  EVENTS SCHEDULED\r\n" + kB32 + "    0  EVENTS EXECUTED\r\n" + kB32 +
                           "    0  EVENTS REMAINING ON CALENDAR\r\n\r\n" + kB32 +
                           "MEMORY AVAILABLE FOR CALENDAR       ";
  ASSERT_EQ(report.substr(0, head.size()), head);
  const std::size_t digits = report.find_first_not_of("0123456789", head.size());
  ASSERT_GT(digits, head.size());
  const std::string tail = "\r\n\r\n" + kB32 + "VELK PROCESSOR ERROR  1009 DataFileName INVALID\r\n" + kB32 +
                           "UNABLE TO OPEN FILE: \"no_such_dir/x.dat\"\r\n";
  EXPECT_EQ(report.substr(digits, tail.size()), tail);
}

struct Usage {
  const char* args;
  int status;
  friend void PrintTo(const Usage& u, std::ostream* os) { *os << u.args; }
};

class EcoUsage : public EcoProgram, public ::testing::WithParamInterface<Usage> {};

TEST_P(EcoUsage, EndsBeforeCreatingAnyFile) {
  const Result r = Eco(GetParam().args);
  EXPECT_EQ(r.status, GetParam().status) << GetParam().args;
  EXPECT_TRUE(RunFiles().empty());
  if (r.status == 2) {
    EXPECT_EQ(r.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Options, EcoUsage,
                         ::testing::Values(Usage{"--bogus", 2}, Usage{"--batch extra", 2}, Usage{"--report", 2},
                                           Usage{"--batch --data", 2}, Usage{"--help", 0},
                                           Usage{"--version", 0}));

TEST_F(EcoProgram, HelpAndVersionSayWhatTheProgramIs) {
  EXPECT_NE(Eco("--help").out.find("--batch"), std::string::npos);
  EXPECT_NE(Eco("--version").out.find("5.01"), std::string::npos);
}

struct Refused {
  const char* what;
  Bytes file;
  friend void PrintTo(const Refused& r, std::ostream* os) { *os << r.what; }
};

class EcoRefusedFile : public EcoProgram, public ::testing::WithParamInterface<Refused> {};

TEST_P(EcoRefusedFile, ExitsWithStatus2BeforeCreatingAnyFile) {
  const Result r = Eco("--batch " + Aside("IN.CFG", GetParam().file));
  EXPECT_EQ(r.status, 2) << GetParam().what;
  EXPECT_TRUE(RunFiles().empty()) << GetParam().what;
  EXPECT_EQ(r.out, "") << GetParam().what;
  EXPECT_NE(r.err, "") << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Files, EcoRefusedFile,
    ::testing::Values(Refused{"a text file", Bytes{'h', 'e', 'l', 'l', 'o', '\r', '\n'}},
                      Refused{"an empty file", Bytes{}},
                      Refused{"a signature without its end byte", Config({}, 16)},
                      Refused{"a damaged signature", Config({{9, {'X'}}})},
                      Refused{"NumDD 200", Config({{kRunNumberAt, {1, 0}}, {kNumberOfRunsAt, {1, 0}},
                                                   {kNumDDAt, {200, 0}}})},
                      Refused{"NumRecorded 51", Config({{kNumRecordedAt, {51, 0}}})},
                      Refused{"a user name of 200 characters", Config({{kUserNameAt, {200}}})}));

TEST_F(EcoProgram, AMissingBatchFileIsRefused) {
  const Result r = Eco("--batch '" + (aside_ / "NONE.CFG").string() + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(RunFiles().empty());
}

struct Accepted {
  const char* what;
  Bytes file;
  int runs;
  friend void PrintTo(const Accepted& a, std::ostream* os) { *os << a.what; }
};

class EcoBatchFile : public EcoProgram, public ::testing::WithParamInterface<Accepted> {};

// The file is loaded into the first run: its RunNumber and NumberOfRuns
// decide how many runs follow.
TEST_P(EcoBatchFile, LoadsIntoTheFirstRun) {
  const Result r = Eco("--batch " + Aside("IN.CFG", GetParam().file));
  EXPECT_EQ(r.status, 0) << GetParam().what << "\n" << r.err;
  EXPECT_EQ(RunFiles(), (std::set<std::string>{"ECO.DAT", "ECO.RPT"}));
  ExpectTrace(r.out, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Files, EcoBatchFile,
    ::testing::Values(
        Accepted{"runs 1 to 3", Config({{kRunNumberAt, {1, 0}}, {kNumberOfRunsAt, {3, 0}}}), 3},
        Accepted{"runs 2 to 3", Config({{kRunNumberAt, {2, 0}}, {kNumberOfRunsAt, {3, 0}}}), 2},
        Accepted{"run 5 of 1", Config({{kRunNumberAt, {5, 0}}, {kNumberOfRunsAt, {1, 0}}}), 1},
        // A file that ends early loads what it holds.
        Accepted{"blocks 1 and part of 2",
                 Config({{kRunNumberAt, {1, 0}}, {kNumberOfRunsAt, {2, 0}}, {kUserNameAt, {3, 'A', 'B', 'C'}}},
                        17 + 6 + 4),
                 2},
        Accepted{"the signature alone", Config({}, 17), 1}));

}  // namespace
