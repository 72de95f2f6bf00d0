// The eco program as a user starts it: options, exit statuses, the files it
// creates and the console lines, each run in a fresh directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "block_offsets.hpp"
#include "calendar/event_calendar.hpp"
#include "config/config_file.hpp"
#include "eco_run_dirs.hpp"
#include "executive/run_driver.hpp"
#include "model/eco_model.hpp"
#include "program/command_line.hpp"
#include "program/program_entry.hpp"
#include "report_fixture.hpp"
#include "sim/sim_common.hpp"
#include "test_files.hpp"
#include "test_names.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using namespace velk::block_offsets;
using velk::test_files::B;
using velk::test_files::FileNames;
using velk::test_files::ReadFile;
using velk::test_files::WriteBytes;


// A configuration file: the signature and an all-zero image of the eight
// blocks, with the given bytes put at their file offsets.
Bytes Config(std::vector<std::pair<Place, Bytes>> puts, std::size_t size = kFileBytes) {
  Bytes file(kFileBytes, 0);
  std::copy(kSignature.begin(), kSignature.end(), file.begin());
  for (const auto& [at, b] : puts) std::copy(b.begin(), b.end(), file.begin() + FileAt(at));
  file.resize(size);
  return file;
}

std::string Repeated(const std::string& text, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += text;
  return out;
}

struct Result {
  int status = -1;
  std::string out, err;
};

class EcoProgram : public velk::test_files::EcoRunDirs {
 protected:
  EcoProgram() : EcoRunDirs("velk_cli") {}

  // Runs eco in the run directory, with env's settings in its environment;
  // its output is kept aside. A run that would not end is stopped after a
  // minute.
  Result Eco(const std::string& args, const std::string& env = "") {
    const std::string cmd = "cd '" + run_.string() + "' && " + env + " timeout 60 '" ECO_BINARY "' " + args + " >'" +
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

// Names given in UTF-8 are held in code page 437, one byte a character (79
// of them fit, of two bytes each), and name the files on disk as given; the
// echo report quotes the data file's name in those bytes.
TEST_F(EcoProgram, FileNamesAreHeldInCodePage437) {
  const std::string report = Repeated("\u00e9", 75) + ".RPT";
  const Result r = Eco("--report '" + report + "' --data '\u00df.DAT' --batch");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunFiles(), (std::set<std::string>{report, "\u00df.DAT"}));
  EXPECT_NE(ReadFile(run_ / report).find("RECORDED VARIABLES SAVED TO FILE: [\xE1.DAT]\r\n"), std::string::npos);
}

// Names alike in two folders are two files, also when a link leads to one
// of them: the run goes and writes through the link.
TEST_F(EcoProgram, OneNameInTwoFoldersIsTwoFiles) {
  fs::create_directory(run_ / "sub");
  fs::create_symlink("sub/OUT", run_ / "L");
  const Result r = Eco("--batch --quiet --report L --data OUT");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::read_symlink(run_ / "L"), "sub/OUT");
  EXPECT_NE(ReadFile(run_ / "sub" / "OUT").find("V E L K   E C H O   R E P O R T"), std::string::npos);
  EXPECT_NE(ReadFile(run_ / "OUT").find(";$HEADER"), std::string::npos);
}

TEST_F(EcoProgram, AReportFileThatCannotBeCreatedEndsWithError1008OnStandardError) {
  const Result r = Eco("--batch --report no_such_dir/x.rpt");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(RunFiles().empty());  // in particular no data file
  EXPECT_TRUE(std::regex_match(r.out, std::regex("[0-9]+\r\n"))) << r.out;
  EXPECT_NE(r.err.find(std::string(44, ' ') + "V E L K   E R R O R   R E P O R T\r\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\r\n" + B(32) + "VELK PROCESSOR ERROR  1008 RprtFileName INVALID\r\n" + B(32) +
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
                           B(32) + "SIMULATION TERMINATED AT       0.0000\r\n\r\n" + B(32) +
                           "    0  EVENTS SCHEDULED\r\n" + B(32) + "    0  EVENTS EXECUTED\r\n" + B(32) +
                           "    0  EVENTS REMAINING ON CALENDAR\r\n\r\n" + B(32) +
                           "MEMORY AVAILABLE FOR CALENDAR       ";
  ASSERT_EQ(report.substr(0, head.size()), head);
  const std::size_t digits = report.find_first_not_of("0123456789", head.size());
  ASSERT_GT(digits, head.size());
  const std::string tail = "\r\n\r\n" + B(32) + "VELK PROCESSOR ERROR  1009 DataFileName INVALID\r\n" + B(32) +
                           "UNABLE TO OPEN FILE: \"no_such_dir/x.dat\"\r\n";
  EXPECT_EQ(report.substr(digits, tail.size()), tail);
}

// A command line that eco refuses, or answers by itself, before it makes
// any file. The tables of the options, of the set-ups and of the values of
// --seed and --budget are cases of it.
struct EarlyEnd {
  std::string args;
  int status;
  std::string err;  // all of standard error; with usage, its first line
  const char* what = nullptr;  // the case's name, when not its arguments
  std::function<void(velk::SimCommon&)> change = {};  // ECO's set-up so changed, as a file after args
  bool usage = false;  // the usage text follows the line
  friend void PrintTo(const EarlyEnd& c, std::ostream* os) { *os << (c.what != nullptr ? c.what : c.args); }
};

class EcoEndsEarly : public EcoProgram, public ::testing::WithParamInterface<EarlyEnd> {};

Bytes EcoSetUp(const std::function<void(velk::SimCommon&)>& change);  // below, with the set-up's checks

// The status, and standard error saying why; a refusal (status 2) writes
// nothing on standard output; no file is made.
TEST_P(EcoEndsEarly, BeforeCreatingAnyFile) {
  const EarlyEnd& c = GetParam();
  const std::string file = c.change ? " " + Aside("IN.CFG", EcoSetUp(c.change)) : "";
  const Result r = Eco(c.args + file);
  EXPECT_EQ(r.status, c.status) << c.args;
  if (c.usage) {
    const std::size_t line = r.err.find('\n') + 1;
    EXPECT_EQ(r.err.substr(0, line), c.err + "\n");
    EXPECT_EQ(r.err.substr(line).rfind("Usage: eco ", 0), 0u) << r.err;
  } else {
    EXPECT_EQ(r.err, c.err);
  }
  if (c.status == 2) {
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(RunFiles().empty());
}

// A line on standard error, alone.
std::string Line(const std::string& text) { return text + "\n"; }

const std::string kMenuNeedsATerminal = "eco: the set-up menu needs a terminal; use --batch to run without it\n";

INSTANTIATE_TEST_SUITE_P(
    Options, EcoEndsEarly,
    ::testing::Values(
        EarlyEnd{.args = "--bogus", .status = 2, .err = "eco: unknown argument '--bogus'", .usage = true},
        // What the command line gave is quoted with its control characters
        // written out: an escape sequence does not reach the terminal.
        EarlyEnd{.args = "\"$(printf -- '--a\\033[2J\\r')\"",
                 .status = 2,
                 .err = "eco: unknown argument '--a\\x1B[2J\\r'",
                 .what = "an unknown argument quoted written out",
                 .usage = true},
        EarlyEnd{"--batch extra", 2, Line("eco: extra: cannot open: No such file or directory")},
        EarlyEnd{"--report", 2, Line("eco: --report needs a file name")},
        EarlyEnd{"--batch --data", 2, Line("eco: --data needs a file name")},
        EarlyEnd{"--help", 0, ""}, EarlyEnd{"--version", 0, ""},
        // An option's value missing, with another option where it should be.
        EarlyEnd{"--batch --report --data d", 2, Line("eco: --report needs a file name")},
        EarlyEnd{"--batch --set --quiet", 2, Line("eco: --set needs NAME=VALUE")},
        // What --save would ignore, and words beside an option that answers alone.
        EarlyEnd{"--save x --report r", 2, Line("eco: --save and --report cannot go together: --save runs nothing")},
        EarlyEnd{"--save x --data d", 2, Line("eco: --save and --data cannot go together: --save runs nothing")},
        EarlyEnd{"--save s --batch", 2, Line("eco: --save and --batch cannot go together: --save runs nothing")},
        EarlyEnd{"--version extra", 2, Line("eco: --version takes no other arguments")},
        EarlyEnd{"--batch --help", 2, Line("eco: --help takes no other arguments")},
        EarlyEnd{"--fields --batch", 2, Line("eco: --fields takes no other arguments")},
        // --results: a file name, with --batch, apart from the other files.
        EarlyEnd{"--batch --results", 2, Line("eco: --results needs a file name")},
        EarlyEnd{.args = "--results R.csv", .status = 2, .err = "eco: --results goes with --batch", .usage = true},
        EarlyEnd{"--save s --results R.csv", 2,
                 Line("eco: --save and --results cannot go together: --save runs nothing")},
        EarlyEnd{"--batch --results ECO.RPT", 2,
                 Line("eco: the report file 'ECO.RPT' and the results file 'ECO.RPT' are the same file")},
        EarlyEnd{"--batch --quiet --results \"$(printf 'no\033dir')/R.csv\"", 1,
                 Line("eco: run-time error: cannot create the results file \"no\\x1Bdir/R.csv\": "
                      "No such file or directory")},
        // --run: a run number of the batch runs, that run alone able to stand.
        EarlyEnd{"--batch --run 0", 2, Line("eco: --run needs a run number from 1 to 32767, not '0'")},
        EarlyEnd{"--batch --run 32768", 2, Line("eco: --run needs a run number from 1 to 32767, not '32768'")},
        EarlyEnd{"--batch --run +2", 2, Line("eco: --run needs a run number from 1 to 32767, not '+2'")},
        EarlyEnd{"--batch --run", 2, Line("eco: --run needs a run number from 1 to 32767")},
        EarlyEnd{.args = "--run 2", .status = 2, .err = "eco: --run goes with --batch", .usage = true},
        EarlyEnd{"--save s --run 2", 2, Line("eco: --save and --run cannot go together: --save runs nothing")},
        EarlyEnd{"--batch --run 2 --set Reinitialize=NO", 2,
                 Line("eco: --run 2 needs Reinitialize on: without it run 2 carries on from the runs before it")},
        EarlyEnd{"--batch --run 4 --set NumberOfRuns=3", 2,
                 Line("eco: --run 4 is past the 3 runs of the set-up (NumberOfRuns)")},
        // A name with an escape sequence is shown escaped.
        EarlyEnd{"--batch \"$(printf 'NO\\033[2J')\"", 2,
                 Line("eco: the configuration file name 'NO\\x1B[2J': U+001B is a control character")}),
    velk::test_names::ByPrint{});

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
                      Refused{"a signature without its end byte", Config({}, kSignatureBytes - 1)},
                      Refused{"a damaged signature", [] {
                        Bytes file = Config({});
                        file[9] = 'X';
                        return file;
                      }()},
                      Refused{"NumDD 200", Config({{kRunNumber, {1, 0}}, {kNumberOfRuns, {1, 0}},
                                                   {kNumDD, {200, 0}}})},
                      Refused{"NumRecorded 51", Config({{kNumRecorded, {51, 0}}})},
                      Refused{"a user name of 200 characters", Config({{kUserName, {200}}})}),
    velk::test_names::ByWhat{});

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
        Accepted{"runs 1 to 3", Config({{kRunNumber, {1, 0}}, {kNumberOfRuns, {3, 0}}}), 3},
        Accepted{"runs 2 to 3", Config({{kRunNumber, {2, 0}}, {kNumberOfRuns, {3, 0}}}), 2},
        Accepted{"run 5 of 1", Config({{kRunNumber, {5, 0}}, {kNumberOfRuns, {1, 0}}}), 1},
        // A file that ends early loads what it holds.
        Accepted{"blocks 1 and part of 2",
                 Config({{kRunNumber, {1, 0}}, {kNumberOfRuns, {2, 0}}, {kUserName, {3, 'A', 'B', 'C'}}},
                        FileAt(kUserName + 4)),
                 2},
        Accepted{"the signature alone", Config({}, kSignatureBytes), 1},
        // Bytes past a whole file are not read.
        Accepted{"a file longer than a whole one", Config({{kRunNumber, {1, 0}}, {kNumberOfRuns, {2, 0}}}, 100000),
                 2}),
    velk::test_names::ByWhat{});

// ---------------------------------------------------------------------------
// The set-up is checked as the run will take it, before any file is made.

// ECO's first-run set-up (project defaults, run initialisation, the model's
// initial values) as a configuration file, with change made.
Bytes EcoSetUp(const std::function<void(velk::SimCommon&)>& change) {
  velk::SetProjectDefaults();
  velk::INITRUN();
  eco::InitialValues();
  velk::Sim.NumEquations = static_cast<std::int16_t>(velk::Sim.NumDD + velk::Sim.NumSS);
  change(velk::Sim);
  const Bytes file = velk::ConfigFileBytes(velk::Sim);
  velk::ResetCalendar();
  velk::ResetSimCommon();
  return file;
}

// A set-up the run cannot take, from --set or from a file: one line on
// standard error names the field, its value and what is allowed; nothing is
// written, no file is made. what names the case; args follow --batch, or
// change makes the file that follows it.
EarlyEnd BadSetUp(const char* what, const std::string& args, std::function<void(velk::SimCommon&)> change,
                  std::string err) {
  return {args.empty() ? "--batch" : "--batch " + args, 2, std::move(err), what, std::move(change)};
}

INSTANTIATE_TEST_SUITE_P(
    SetUps, EcoEndsEarly,
    ::testing::Values(
        // Rows counted in but never filled in: the run would stop at them.
        BadSetUp("recorded columns counted in", "--set NumRecorded=50", {},
                 "eco: RecordedVars(8).VarIndex is 0: 1 to 100\n"),
        BadSetUp("a state event counted in", "--set NumStateEvents=1", {},
                 "eco: StateEvents(1).VarIndex is 0: 1 to 100\n"),
        BadSetUp("a recorded column of the file at index 0", "",
                 [](velk::SimCommon& s) { s.RecordedVars(3).VarIndex = 0; },
                 "eco: RecordedVars(3).VarIndex is 0: 1 to 100\n"),
        BadSetUp("a threshold variable at index 0", "",
                 [](velk::SimCommon& s) {
                   s.NumStateEvents = 1;
                   s.StateEvents(1).VarKind = 1;
                   s.StateEvents(1).VarIndex = 1;
                   s.StateEvents(1).ThresholdKind = 2;
                 },
                 "eco: StateEvents(1).ThresholdIndex is 0: 1 to 100\n"),
        // A band below its threshold: the step is halved for ever.
        BadSetUp("a negative tolerance", "",
                 [](velk::SimCommon& s) {
                   s.NumStateEvents = 1;
                   velk::StateEventSpec& e = s.StateEvents(1);
                   e.VarKind = 1, e.VarIndex = 1, e.ThresholdKind = 3;
                   e.SetThresholdValue(0.5);
                   e.Tolerance = -0.001;
                 },
                 "eco: StateEvents(1).Tolerance is -0.001: 0 or more\n"),
        BadSetUp("a run number of -32768", "", [](velk::SimCommon& s) { s.RunNumber = -32768; },
                 "eco: RunNumber is -32768: 1 to 32767\n"),
        BadSetUp("150 equations", "", [](velk::SimCommon& s) { s.NumEquations = 150; },
                 "eco: NumEquations is 150: 0 to 100\n"),
        // Values as they are stored: 1E-40 is 0 as a 6-byte real.
        BadSetUp("a minimum step stored as 0", "--set MinStep=1e-40", {}, "eco: MinStep is 0: more than 0\n"),
        // Steps and intervals that the rounding of the clock swallows.
        BadSetUp("a maximum step lost at the end time", "--set MaxStep=1e-12", {},
                 "eco: MaxStep is 1e-12: at least 1.9e-12 to move the clock at 2\n"),
        BadSetUp("a recording interval lost before the end time", "--set RecordDelta=1e-30", {},
                 "eco: RecordDelta is 1e-30: at least 9.1e-13 to move the save time at 1.975\n"),
        BadSetUp("a clock at 1E12", "", [](velk::SimCommon& s) { s.TNOW = 1.0E12; },
                 "eco: RecordDelta is 0.025: at least 0.5 to move the save time at 1e+12\n"),
        BadSetUp("a save time at -1E30", "", [](velk::SimCommon& s) { s.NextSaveTime = -1.0E30; },
                 "eco: RecordDelta is 0.025: at least 5.8e+17 to move the save time at -1e+30\n"),
        // The initial values: an index from 1 to 100, a number.
        BadSetUp("an initial value at index 0", "--set 'SS(0)=1'", {},
                 "eco: --set SS(0): the index of SS(i) is a whole number from 1 to 100\n"),
        BadSetUp("an initial value at index 101", "--set 'XX(101)=1'", {},
                 "eco: --set XX(101): the index of XX(i) is a whole number from 1 to 100\n"),
        BadSetUp("an initial value that is no number", "--set 'DD(2)=x'", {},
                 "eco: --set DD(2): 'x' is not a number from -1.70141e+38 to 1.70141e+38\n"),
        // The warm-up is a time on the run's clock, 0 for none.
        BadSetUp("a warm-up before the start", "--set WarmUp=-1", {},
                 "eco: --set WarmUp: '-1' is not a number from 0 to 1.70141e+38\n"),
        BadSetUp("a warm-up that is not a number", "--set WarmUp=nan", {},
                 "eco: --set WarmUp: 'nan' is not a number from 0 to 1.70141e+38\n"),
        BadSetUp("a warm-up beyond the 6-byte reals", "--set WarmUp=1e39", {},
                 "eco: --set WarmUp: '1e39' is not a number from 0 to 1.70141e+38\n"),
        BadSetUp("a warm-up without a value", "--set WarmUp=", {},
                 "eco: --set WarmUp: '' is not a number from 0 to 1.70141e+38\n"),
        // Raw line ends would reach the data file's header.
        BadSetUp("line ends in the user name", "--set \"$(printf 'UserName=a\\r\\n;$HEADER')\"", {},
                 "eco: --set UserName: 'a\\r\\n;$HEADER' is not a text of up to 15 characters without control "
                 "characters\n"),
        // Texts arrive as UTF-8 and are stored in code page 437, counted in
        // its characters: what it cannot hold is named, never dropped.
        BadSetUp("a character code page 437 does not have", "--set 'UserName=Zo\u00eb \u65e5'", {},
                 "eco: --set UserName: 'Zo\u00eb \u65e5': U+65E5 is not a character of code page 437\n"),
        BadSetUp("a text that is not UTF-8", "--set \"$(printf 'ProjectTitle=ab\\351')\"", {},
                 "eco: --set ProjectTitle: the text is not UTF-8 at byte 3 (0xE9)\n"),
        BadSetUp("a character whose code page 437 byte is a control character", "--set 'UserName=\u263a'", {},
                 "eco: --set UserName: '\u263a' is not a text of up to 15 characters without control characters\n"),
        BadSetUp("16 characters of two bytes each", "--set 'UserName=" + Repeated("\u00e9", 16) + "'", {},
                 "eco: --set UserName: '" + Repeated("\u00e9", 16) + "' is not a text of up to 15 characters\n")),
    velk::test_names::ByPrint{});

// What a run does not read is not refused: rows counted in, with the
// simulation and the echo switched off, and a smallest step below what
// moves the clock.
TEST_F(EcoProgram, WhatTheRunDoesNotReadIsNotRefused) {
  // MaxStep below ECO's MinStep of 0.0025 runs, with the warning that its
  // steps go untested.
  const std::pair<const char*, std::string> cases[] = {
      {"--set RunSimulation=NO --set EchoInput=NO --set NumRecorded=50 --set NumStateEvents=1", ""},
      {"--set RunSimulation=NO --set NumStateEvents=1", ""},
      {"--set MinStep=1e-30", ""},
      {"--set EndTime=0.1 --set MaxStep=0.0001",
       "eco: run 1: warning: MinStep 0.0025 > MaxStep 0.0001: no step is error-controlled\n"}};
  for (const auto& [args, err] : cases) {
    const Result r = Eco(std::string("--batch ") + args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
    EXPECT_EQ(r.err, err) << args;
    EXPECT_EQ(RunFiles(), (std::set<std::string>{"ECO.DAT", "ECO.RPT"})) << args;
  }
}

// A later run initialised afresh takes the file's set-up again after the
// model's InitHook: run 2 is set up as run 1, so a row that run 1 did not
// read (no equations, so no state event) stays unread, though ECO's InitHook
// gives run 2 equations before the set-up comes.
TEST_F(EcoProgram, ALaterRunTakesTheFileAgainAfterTheModelsInitialValues) {
  const Result r = Eco("--batch " + Aside("IN.CFG", Config({{kRunNumber, {1, 0}},
                                                            {kNumberOfRuns, {2, 0}},
                                                            {kEchoInput, {1}},
                                                            {kRunSimulation, {1}},
                                                            {kReinitialize, {1}},
                                                            {kNumStateEvents, {1, 0}}})));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = ConsoleLines(r.out);
  EXPECT_EQ(CountStarting(lines, "B  "), 2) << r.out;
  EXPECT_EQ(CountStarting(lines, "C  "), 2) << r.out;
  const std::string report = ReadFile(run_ / "ECO.RPT");
  EXPECT_NE(report.find("RUN NUMBER:2\r\n"), std::string::npos) << report;
  EXPECT_EQ(ReadFile(run_ / "ECO.DAT"), "");
}

struct RefusedInput {
  const char* what;
  std::function<void(const fs::path& run)> prepare;  // files put in the run directory first
  std::string args;
  std::string err;
  friend void PrintTo(const RefusedInput& r, std::ostream* os) { *os << r.what; }
};

class EcoRefusedInput : public EcoProgram, public ::testing::WithParamInterface<RefusedInput> {};

// The report, data and configuration files must be three files, and a
// configuration file a regular file: otherwise nothing is read or written,
// and what was there stays as it was.
TEST_P(EcoRefusedInput, LeavesTheFilesAsTheyWere) {
  const RefusedInput& c = GetParam();
  if (c.prepare) c.prepare(run_);
  if (IsSkipped() || HasFatalFailure()) return;
  std::vector<std::pair<std::string, std::string>> before;
  for (const std::string& name : RunFiles())
    before.emplace_back(name, fs::is_regular_file(run_ / name) ? ReadFile(run_ / name) : "");
  const Result r = Eco(c.args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, "");
  std::vector<std::pair<std::string, std::string>> after;
  for (const std::string& name : RunFiles())
    after.emplace_back(name, fs::is_regular_file(run_ / name) ? ReadFile(run_ / name) : "");
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EcoRefusedInput,
    ::testing::Values(
        RefusedInput{"report and data under one name", {}, "--report same.txt --data same.txt --batch",
                     "eco: the report file 'same.txt' and the data file 'same.txt' are the same file\n"},
        RefusedInput{"the report over the set-up it reads",
                     [](const fs::path& run) { velk::test_files::WriteBytes(run / "keep.cfg", Config({})); },
                     "--report keep.cfg --batch keep.cfg",
                     "eco: the report file 'keep.cfg' and the configuration file 'keep.cfg' are the same file\n"},
        RefusedInput{"a new data file by another way to the same place",
                     [](const fs::path& run) { fs::create_directory(run / "sub"); },
                     "--report D.DAT --data sub/../D.DAT --batch",
                     "eco: the report file 'D.DAT' and the data file 'sub/../D.DAT' are the same file\n"},
        RefusedInput{"two names of one file",
                     [](const fs::path& run) {
                       velk::test_files::WriteText(run / "R.TXT", "kept\r\n");
                       fs::create_hard_link(run / "R.TXT", run / "L.TXT");
                     },
                     "--report R.TXT --data L.TXT --batch",
                     "eco: the report file 'R.TXT' and the data file 'L.TXT' are the same file\n"},
        // The menu saves and loads under its configuration file name.
        RefusedInput{"the report over the menu's configuration file", {}, "--report ECO.CFG",
                     "eco: the report file 'ECO.CFG' and the configuration file 'ECO.CFG' are the same file\n"},
        RefusedInput{"a folder as the configuration file", {}, "--batch .",
                     "eco: .: not a regular file (a directory)\n"},
        RefusedInput{"a device as the configuration file",
                     [](const fs::path& run) {
                       if (mknod((run / "ZERO").c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0)
                         GTEST_SKIP() << "device nodes are made by root";
                     },
                     "--batch ZERO", "eco: ZERO: not a regular file (a device)\n"},
        RefusedInput{"a pipe as the configuration file",
                     [](const fs::path& run) { ASSERT_EQ(mkfifo((run / "PIPE").c_str(), 0600), 0); },
                     "--batch PIPE", "eco: PIPE: not a regular file (a pipe)\n"},
        // File names are held in code page 437 as the menu holds them, and
        // counted in its characters; the name on disk is the one given.
        RefusedInput{"a report name code page 437 cannot hold", {}, "--report '\u65e5.RPT' --batch",
                     "eco: the report file name '\u65e5.RPT': U+65E5 is not a character of code page 437\n"},
        RefusedInput{"a data name holding an escape", {}, "--data \"$(printf 'a\\033b')\" --batch",
                     "eco: the data file name 'a\\x1Bb': U+001B is a control character\n"},
        RefusedInput{"a data name whose code page 437 byte is a control character", {},
                     "--data '\u263a.DAT' --batch",
                     "eco: the data file name '\u263a.DAT' holds a character whose code page 437 byte is a control "
                     "character\n"},
        RefusedInput{"a report name of 80 characters of two bytes each", {},
                     "--report '" + Repeated("\u00e9", 76) + ".RPT' --batch",
                     "eco: the report file name is longer than 79 characters\n"},
        RefusedInput{"a configuration file name that is not UTF-8",
                     [](const fs::path& run) { velk::test_files::WriteBytes(run / "\xE9.CFG", Config({})); },
                     "--batch \"$(printf '\\351.CFG')\"",
                     "eco: the configuration file name is not UTF-8 at byte 1 (0xE9)\n"},
        RefusedInput{"a set-up saved under a name code page 437 cannot hold", {}, "--save '\u65e5.CFG'",
                     "eco: the new configuration file name '\u65e5.CFG': U+65E5 is not a character of code page "
                     "437\n"},
        // A link is followed to the name it leads to, existing or not.
        RefusedInput{"a link from the report to the new data file",
                     [](const fs::path& run) { fs::create_symlink("new.dat", run / "L"); },
                     "--batch --quiet --report L --data new.dat",
                     "eco: the report file 'L' and the data file 'new.dat' are the same file\n"},
        RefusedInput{"a chain of links through a folder to the report",
                     [](const fs::path& run) {
                       fs::create_directory(run / "sub");
                       fs::create_symlink("sub/M", run / "L");
                       fs::create_symlink("../R.RPT", run / "sub" / "M");
                     },
                     "--batch --report R.RPT --data L",
                     "eco: the report file 'R.RPT' and the data file 'L' are the same file\n"},
        // A save never writes to, nor replaces, what is not a regular file.
        RefusedInput{"a save over a device",
                     [](const fs::path& run) {
                       if (mknod((run / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
                         GTEST_SKIP() << "device nodes are made by root";
                     },
                     "--save full", "eco: cannot save full: not a regular file (a device)\n"},
        RefusedInput{"a save over a pipe",
                     [](const fs::path& run) { ASSERT_EQ(mkfifo((run / "PIPE.CFG").c_str(), 0600), 0); },
                     "--save PIPE.CFG", "eco: cannot save PIPE.CFG: not a regular file (a pipe)\n"},
        RefusedInput{"a save over a folder", [](const fs::path& run) { fs::create_directory(run / "DIR.CFG"); },
                     "--save DIR.CFG", "eco: cannot save DIR.CFG: not a regular file (a directory)\n"},
        RefusedInput{"a save through a link to a pipe",
                     [](const fs::path& run) {
                       fs::create_symlink("PIPE", run / "L.CFG");
                       ASSERT_EQ(mkfifo((run / "PIPE").c_str(), 0600), 0);
                     },
                     "--save L.CFG", "eco: cannot save L.CFG: not a regular file (a pipe)\n"}),
    velk::test_names::ByWhat{});

// ---------------------------------------------------------------------------
// The command line as scripts use it: options in any order, a configuration
// file found by its name alone, a set-up saved without running, quiet runs.

// The configuration file stands anywhere among the options, and NAME finds
// NAME.CFG; every form runs the same set-up. The clock is pinned, so that the
// data files' header times agree across a turn of the minute.
TEST_F(EcoProgram, TheConfigurationFileStandsAnywhereAndIsFoundWithoutItsExtension) {
  WriteBytes(run_ / "MYRUN.CFG", EcoSetUp([](velk::SimCommon& s) { s.EndTime = 0.5; }));
  std::string first;
  for (const char* args : {"--batch MYRUN.CFG --set RelError=1e-6", "--set RelError=1e-6 --batch MYRUN.CFG",
                           "--batch --set RelError=1e-6 MYRUN.CFG", "MYRUN --set RelError=1e-6 --batch"}) {
    const Result r = Eco(args, "SOURCE_DATE_EPOCH=951868770");
    ASSERT_EQ(r.status, 0) << args << "\n" << r.err;
    const std::string report = ReadFile(run_ / "ECO.RPT");
    EXPECT_NE(report.find("ENDING TIME OF SIMULATION:              0.500000"), std::string::npos) << args;
    EXPECT_NE(report.find("RELATIVE ERROR LIMIT:"), std::string::npos) << args;
    if (first.empty()) first = ReadFile(run_ / "ECO.DAT");
    EXPECT_EQ(ReadFile(run_ / "ECO.DAT"), first) << args;
  }
  // Without --batch or --save a file is a usage error.
  const Result r = Eco("MYRUN.CFG");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "eco: a configuration file goes with --batch or --save");
}

// --save writes what --batch would run, byte for byte the file the menu
// saves for that set-up, and runs nothing; the saved file then runs.
TEST_F(EcoProgram, SaveWritesTheBatchSetUpWithoutRunning) {
  const Result saved = Eco("--save NEW.CFG --set EndTime=4 --set 'UserName=Ada'");
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, "");
  EXPECT_EQ(RunFiles(), (std::set<std::string>{"NEW.CFG"}));
  const Bytes expected = EcoSetUp([](velk::SimCommon& s) {
    s.EndTime = 4;
    s.UserName = "Ada";
  });
  const std::string file = ReadFile(run_ / "NEW.CFG");
  EXPECT_EQ(Bytes(file.begin(), file.end()), expected);
  // A loaded file and --set on top of it.
  ASSERT_EQ(Eco("--save TWO.CFG NEW.CFG --set EndTime=1").status, 0);
  const std::string two = ReadFile(run_ / "TWO.CFG");
  EXPECT_EQ(Bytes(two.begin(), two.end()), EcoSetUp([](velk::SimCommon& s) {
              s.EndTime = 1;
              s.UserName = "Ada";
            }));
  const Result run = Eco("--batch NEW.CFG");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(ReadFile(run_ / "ECO.RPT").find("BY: Ada"), std::string::npos);
  // A set-up that cannot go is not saved; nor is a file where none can be.
  EXPECT_EQ(Eco("--save BAD.CFG --set NumStateEvents=1").status, 2);
  EXPECT_FALSE(fs::exists(run_ / "BAD.CFG"));
  const Result nowhere = Eco("--save no_such_dir/X.CFG");
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_NE(nowhere.err.find("cannot save no_such_dir/X.CFG"), std::string::npos) << nowhere.err;
}

// The warm-up is a setting that no configuration file holds: --fields lists
// it (0, none, for ECO), and a file saved with it is the file saved without
// it, byte for byte and as long as every file. ECO keeps no statistics: its
// run is the same with a warm-up as without.
TEST_F(EcoProgram, TheWarmUpIsASettingNoFileHolds) {
  const Result fields = Eco("--fields");
  EXPECT_NE(fields.out.find("\nEndTime               2                a number from 0 to 1.70141e+38\n"
                            "WarmUp                0                a number from 0 to 1.70141e+38\n"),
            std::string::npos)
      << fields.out;
  ASSERT_EQ(Eco("--save PLAIN.CFG --set EndTime=4").status, 0);
  const Result warm = Eco("--save WARM.CFG --set EndTime=4 --set WarmUp=1.5");
  ASSERT_EQ(warm.status, 0) << warm.err;
  EXPECT_EQ(warm.err, "");
  const std::string plain = ReadFile(run_ / "PLAIN.CFG"), warmed = ReadFile(run_ / "WARM.CFG");
  EXPECT_EQ(warmed, plain);
  EXPECT_EQ(warmed.size(), std::size_t(kFileBytes));
  EXPECT_EQ(Bytes(warmed.begin(), warmed.end()), EcoSetUp([](velk::SimCommon& s) { s.EndTime = 4; }));
  const std::string pinned = "SOURCE_DATE_EPOCH=951868770";
  ASSERT_EQ(Eco("--batch --quiet --set EndTime=4", pinned).status, 0);
  const std::string report = ReadFile(run_ / "ECO.RPT"), data = ReadFile(run_ / "ECO.DAT");
  ASSERT_EQ(Eco("--batch --quiet --set EndTime=4 --set WarmUp=1.5", pinned).status, 0);
  EXPECT_EQ(ReadFile(run_ / "ECO.RPT"), report);
  EXPECT_EQ(ReadFile(run_ / "ECO.DAT"), data);
}

// Reals too small for a double are numbers all the same: they store as 0.
TEST_F(EcoProgram, AnyFiniteNumberIsTakenAndRoundedAsStored) {
  for (const char* tiny : {"4.9e-324", "1e-400", "-2e-310"}) {
    ASSERT_EQ(Eco(std::string("--save TINY.CFG --set 'XX(1)=") + tiny + "'").status, 0) << tiny;
    const std::string file = ReadFile(run_ / "TINY.CFG");
    EXPECT_EQ(Bytes(file.begin(), file.end()), EcoSetUp([](velk::SimCommon& s) { s.XX(1) = 0; })) << tiny;
  }
  EXPECT_EQ(Eco("--save BIG.CFG --set 'XX(1)=1e39'").status, 2);
}

// --set texts arrive as UTF-8 and are stored as every text is, in code page
// 437, one byte a character: eight é fit in the fifteen of a user name, and
// the report holds those bytes.
TEST_F(EcoProgram, SetStoresTextsInCodePage437) {
  const std::string name = Repeated("\u00e9", 8);
  const Result saved = Eco("--save NEW.CFG --set 'UserName=" + name + "' --set 'ProjectTitle=\u00b0C \u00b1\u00bd'");
  ASSERT_EQ(saved.status, 0) << saved.err;
  const std::string file = ReadFile(run_ / "NEW.CFG");
  EXPECT_EQ(Bytes(file.begin(), file.end()), EcoSetUp([](velk::SimCommon& s) {
              s.UserName = std::string(8, '\x82');
              s.ProjectTitle = "\xF8" "C \xF1\xAB";
            }));
  ASSERT_EQ(Eco("--batch NEW.CFG").status, 0);
  EXPECT_NE(ReadFile(run_ / "ECO.RPT").find("BY: " + std::string(8, '\x82') + "\r\n"), std::string::npos);
}

// A configuration file whose texts hold control characters is refused as a
// --set text holding them is: one line naming the field and showing the
// text written out, exit status 2, no file made and none changed.
TEST_F(EcoProgram, AFileWhoseTextsHoldControlCharactersIsRefused) {
  const struct {
    const char* what;
    std::function<void(velk::SimCommon&)> change;
    std::string line;  // how standard error's line ends
  } table[] = {
      {"line ends and an escape sequence in the user name",
       [](velk::SimCommon& s) { s.UserName = "ab\r\nc\x1B[2J"; },
       "UserName is 'ab\\r\\nc\\x1B[2J': a text without control characters\n"},
      {"NUL and ESC in a recorded column's title",
       [](velk::SimCommon& s) { s.RecordedVars(2).Title = std::string("Pl\0nts\x1B", 7); },
       "RecordedVars(2).Title is 'Pl\\x00nts\\x1B': a text without control characters\n"},
      // Standard error is UTF-8: the file's code page 437 letters come out so.
      {"a line end after code page 437 letters", [](velk::SimCommon& s) { s.UserName = "Jos\x82\r"; },
       "UserName is 'Jos\u00e9\\r': a text without control characters\n"},
  };
  velk::test_files::WriteText(run_ / "ECO.RPT", "an earlier report\r\n");
  for (const auto& c : table) {
    const std::string in = Aside("IN.CFG", EcoSetUp(c.change));
    for (const std::string& args : {"--batch " + in, "--save NEW.CFG " + in}) {
      const Result r = Eco(args);
      EXPECT_EQ(r.status, 2) << c.what << ": " << args;
      EXPECT_EQ(r.err.rfind("eco: ", 0), 0u) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
      ASSERT_GE(r.err.size(), c.line.size()) << r.err;
      EXPECT_EQ(r.err.substr(r.err.size() - c.line.size()), c.line) << c.what << ": " << args;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(RunFiles(), std::set<std::string>{"ECO.RPT"}) << c.what << ": " << args;
      EXPECT_EQ(ReadFile(run_ / "ECO.RPT"), "an earlier report\r\n");
    }
  }
}

// --save writes the file a link leads to and keeps the link; a name as long
// as the file system takes is saved; links that go round are refused, and
// as report and data files they are files that cannot be made, not one file.
// A file's pieces, each starting where `mark` starts: the runs of a data
// file (";$HEADER") or of a report (its echo report's heading).
std::vector<std::string> Pieces(const std::string& file, const std::string& mark) {
  std::vector<std::string> out;
  for (std::size_t at = file.find(mark); at != std::string::npos;) {
    const std::size_t next = file.find(mark, at + mark.size());
    out.push_back(file.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return out;
}

const std::string kRunHeading = "\r\n\r\n                            V E L K   E C H O";

// The time of a run's last data line.
std::string LastTime(const std::string& run) {
  const std::size_t end = run.find_last_not_of("\r\n");
  const std::size_t start = run.rfind('\n', end) + 1;
  std::istringstream line(run.substr(start, end + 1 - start));
  std::string t;
  line >> t;
  return t;
}

// The batch set-up, a configuration file's and the --set values, holds for
// every run, not for the first alone.
TEST_F(EcoProgram, TheBatchSetUpHoldsForEveryRun) {
  const std::string file = Aside("IN.CFG", EcoSetUp([](velk::SimCommon& s) { s.EndTime = 3; }));
  const struct {
    std::string args;
    std::size_t runs;
    const char* end;  // the time of each run's last line
  } cases[] = {{"--set NumberOfRuns=3 --set EndTime=4", 3, "4.000000"}, {"--set NumberOfRuns=2 " + file, 2, "3.000000"}};
  for (const auto& c : cases) {
    ASSERT_EQ(Eco("--batch --quiet " + c.args).status, 0) << c.args;
    const auto runs = Pieces(ReadFile(run_ / "ECO.DAT"), ";$HEADER");
    ASSERT_EQ(runs.size(), c.runs) << c.args;
    for (const std::string& r : runs) EXPECT_EQ(LastTime(r), c.end) << c.args;
  }
}

// --run R makes run R alone, as run R of a multi-run set-up makes it: the
// same data lines and the same report section, with or without the count.
TEST_F(EcoProgram, OneRunAloneIsThatRunOfTheWholeSetUp) {
  ASSERT_EQ(Eco("--batch --quiet --set NumberOfRuns=3 --set EndTime=4").status, 0);
  const auto data = Pieces(ReadFile(run_ / "ECO.DAT"), ";$HEADER");
  const auto report = Pieces(ReadFile(run_ / "ECO.RPT"), kRunHeading);
  ASSERT_EQ(data.size(), 3u);
  ASSERT_EQ(report.size(), 3u);
  for (const char* count : {"--set NumberOfRuns=3 ", ""}) {
    ASSERT_EQ(Eco(std::string("--batch --quiet ") + count + "--set EndTime=4 --run 2").status, 0) << count;
    // The header's minute aside.
    auto minute = [](std::string d) { return d.replace(d.find("; Time : "), 14, ""); };
    EXPECT_EQ(minute(ReadFile(run_ / "ECO.DAT")), minute(data[1])) << count;
    EXPECT_EQ(ReadFile(run_ / "ECO.RPT"), report[1]) << count;
  }
}

// NumberOfRuns goes as far as the run number counts, 32767 (a 16-bit signed
// number): --fields says so, --set and a configuration file holding more
// are refused before anything runs, and the last runs of the range are made.
TEST_F(EcoProgram, NumberOfRunsGoesAsFarAsTheRunNumberCounts) {
  EXPECT_NE(Eco("--fields").out.find("\nNumberOfRuns          1                a whole number from 1 to 32767\n"),
            std::string::npos);
  // A file of run 1 of that many runs, named by them.
  auto file = [&](std::uint16_t runs) {
    return Aside(std::to_string(runs) + ".CFG",
                 Config({{kRunNumber, {1, 0}},
                         {kNumberOfRuns, {static_cast<std::uint8_t>(runs), static_cast<std::uint8_t>(runs >> 8)}}}));
  };
  auto damaged = [&](const std::string& runs) {
    return "eco: " + (aside_ / (runs + ".CFG")).string() + ": damaged configuration file: NumberOfRuns is " + runs +
           ": 1 to 32767\n";
  };
  const std::pair<std::string, std::string> refused[] = {
      {"--batch --set NumberOfRuns=32768", "eco: --set NumberOfRuns: '32768' is not a whole number from 1 to 32767\n"},
      {"--batch --set NumberOfRuns=40000 --run 2",
       "eco: --set NumberOfRuns: '40000' is not a whole number from 1 to 32767\n"},
      {"--save S.CFG --set NumberOfRuns=65535",
       "eco: --set NumberOfRuns: '65535' is not a whole number from 1 to 32767\n"},
      {"--batch " + file(40000), damaged("40000")},
      {"--save S.CFG " + file(32768), damaged("32768")},
  };
  for (const auto& [args, err] : refused) {
    const Result r = Eco(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.err, err) << args;
    EXPECT_TRUE(r.out.empty()) << args;
    EXPECT_TRUE(RunFiles().empty()) << args;
  }
  // The last two runs of a file holding 32767 runs, and run 32767 alone.
  const Bytes last = Config({{kRunNumber, {0xFE, 0x7F}}, {kNumberOfRuns, {0xFF, 0x7F}}});
  const Result both = Eco("--batch " + Aside("LAST.CFG", last));
  ASSERT_EQ(both.status, 0) << both.err;
  ExpectTrace(both.out, 2);
  const Result alone = Eco("--batch --quiet --set NumberOfRuns=32767 --run 32767");
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_NE(ReadFile(run_ / "ECO.RPT").find("RUN NUMBER:32767"), std::string::npos);
}

// --results: a header row, then at each run's end a row for each recorded
// column with its value there, carrying the program, the run, the seed and
// the --set values; a field given twice is one column with the later value.
// A recorded column has no count, sd, time or batch means.
TEST_F(EcoProgram, ResultsGiveARowForEachRecordedColumnOfEachRun) {
  const Result r =
      Eco("--batch --quiet --results R.csv --set EndTime=3 --set NumberOfRuns=2 --set 'UserName=a, \"b\"' "
          "--set EndTime=4 --seed 7");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string csv = ReadFile(run_ / "R.csv");
  const std::string header =
      "program,run,seed,EndTime,NumberOfRuns,UserName,kind,name,count,mean,sd,min,max,time,bm_half_width,bm_batches,"
      "bm_lag1\r\n";
  ASSERT_EQ(csv.substr(0, header.size()), header);
  const auto data = Pieces(ReadFile(run_ / "ECO.DAT"), ";$HEADER");
  ASSERT_EQ(data.size(), 2u);
  std::istringstream rows(csv.substr(header.size()));
  std::string row;
  int count = 0;
  for (int run = 1; run <= 2; ++run) {
    // The run's last data line: its values after the time, in the columns' order.
    const std::string& block = data[static_cast<std::size_t>(run - 1)];
    const std::size_t end = block.find_last_not_of("\r\n");
    std::istringstream last(block.substr(block.rfind('\n', end) + 1));
    double t = 0, v = 0;
    last >> t;
    for (const char* title : {"Plants", "Herbivores", "Carnovores", "Organic", "Environment", "Solar Energy"}) {
      ASSERT_TRUE(last >> v);
      ASSERT_TRUE(std::getline(rows, row)) << csv;
      ++count;
      const std::string head = "eco," + std::to_string(run) + ",7,4,2,\"a, \"\"b\"\"\",recorded,";
      ASSERT_EQ(row.substr(0, head.size()), head) << row;
      std::istringstream rest(row.substr(head.size()));
      std::string name, n, mean, sd, min, max, time, bmHalf, bmBatches, bmLag1;
      for (std::string* f : {&name, &n, &mean, &sd, &min, &max, &time, &bmHalf, &bmBatches})
        std::getline(rest, *f, ',');
      std::getline(rest, bmLag1);
      EXPECT_EQ(name, title) << row;
      EXPECT_EQ(n + sd + time + bmHalf + bmBatches, "") << row;
      EXPECT_NEAR(std::stod(mean), v, 5e-7) << row;
      EXPECT_EQ(min, mean) << row;
      EXPECT_EQ(max, mean) << row;
      EXPECT_EQ(bmLag1, "\r") << row;
    }
  }
  EXPECT_FALSE(std::getline(rows, row)) << row;
  EXPECT_EQ(count, 12);
  // Python's csv module reads it as it stands: 13 rows of 17 fields.
  if (std::system("python3 -c '' 2>/dev/null") == 0) {
    const std::string check = "python3 -c 'import csv,sys; r=list(csv.reader(open(sys.argv[1],newline=\"\")));"
                              " sys.exit(0 if len(r)==13 and all(len(x)==17 for x in r) and r[1][5]==\"a, \\\"b\\\"\" else 1)' '" +
                              (run_ / "R.csv").string() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << csv;
  }
}

// A field is one results column whichever spelling of its index --set
// takes, headed by its own spelling and holding the value the run used (the
// later one): the file is byte for byte that of the field given once so.
TEST_F(EcoProgram, ResultsGiveOneColumnForEachFieldHoweverItIsSpelt) {
  const struct {
    const char* args;
    const char* once;
    const char* columns;  // the header's set-field columns
  } cases[] = {
      {"--set 'SS(1)=2' --set 'SS(01)=4'", "--set 'SS(1)=4'", "SS(1),"},
      {"--set 'SS(001)=4'", "--set 'SS(1)=4'", "SS(1),"},
      {"--set 'DD(07)=1' --set EndTime=2 --set 'DD(7)=-1'", "--set 'DD(7)=-1' --set EndTime=2", "DD(7),EndTime,"},
      {"--set 'XX(100)=1' --set 'XX(010)=3' --set 'XX(10)=5'", "--set 'XX(100)=1' --set 'XX(10)=5'", "XX(100),XX(10),"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ASSERT_EQ(Eco(std::string("--batch --quiet --results ONCE.csv ") + c.once).status, 0);
    const Result r = Eco(std::string("--batch --quiet --results R.csv ") + c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string csv = ReadFile(run_ / "R.csv");
    EXPECT_EQ(csv.substr(0, csv.find("kind,")), std::string("program,run,seed,") + c.columns);
    EXPECT_EQ(csv, ReadFile(run_ / "ONCE.csv"));
  }
}

TEST_F(EcoProgram, SaveFollowsLinksAndTakesLongNames) {
  const Bytes expected = EcoSetUp([](velk::SimCommon&) {});
  const std::string longName(254, 'S');
  ASSERT_EQ(Eco("--save " + longName).status, 0);
  EXPECT_EQ(velk::test_files::ReadBytes(run_ / longName), expected);
  EXPECT_EQ(RunFiles(), std::set<std::string>{longName});
  fs::remove(run_ / longName);

  fs::create_directory(run_ / "sub");
  fs::create_symlink("sub/NEW.CFG", run_ / "L.CFG");
  const Result linked = Eco("--save L.CFG");
  ASSERT_EQ(linked.status, 0) << linked.err;
  EXPECT_EQ(fs::read_symlink(run_ / "L.CFG"), "sub/NEW.CFG");
  EXPECT_EQ(velk::test_files::ReadBytes(run_ / "sub" / "NEW.CFG"), expected);
  EXPECT_EQ(FileNames(run_ / "sub"), std::set<std::string>{"NEW.CFG"});

  fs::create_symlink("B", run_ / "A");
  fs::create_symlink("A", run_ / "B");
  const Result loop = Eco("--save A");
  EXPECT_EQ(loop.status, 2);
  EXPECT_EQ(loop.err, "eco: cannot save A: Too many levels of symbolic links\n");
  const Result run = Eco("--batch --quiet --report A --data B");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("UNABLE TO OPEN FILE: \"A\""), std::string::npos) << run.err;
  EXPECT_EQ(RunFiles(), (std::set<std::string>{"A", "B", "L.CFG", "sub"}));
}

// --set reaches the initial values that the Intlc table edits.
TEST_F(EcoProgram, SetTakesTheInitialValues) {
  ASSERT_EQ(Eco("--save IV.CFG --set 'SS(1)=5' --set 'DD(100)=-2' --set 'XX(7)=2.5'").status, 0);
  const std::string file = ReadFile(run_ / "IV.CFG");
  EXPECT_EQ(Bytes(file.begin(), file.end()), EcoSetUp([](velk::SimCommon& s) {
              s.SS(1) = 5;
              s.DD(100) = -2;
              s.XX(7) = 2.5;
            }));
  ASSERT_EQ(Eco("--batch --set 'SS(1)=5'").status, 0);
  EXPECT_NE(ReadFile(run_ / "ECO.RPT").find("SS(  1)         Plants                   5.00000"), std::string::npos);
}

// --quiet drops the console lines and nothing else.
TEST_F(EcoProgram, QuietRunsWriteTheSameFilesWithoutConsoleLines) {
  // The clock pinned, so that the date and time lines are the same too.
  const std::string pinned = "SOURCE_DATE_EPOCH=951868770";
  ASSERT_EQ(Eco("--batch", pinned).status, 0);
  const std::string report = ReadFile(run_ / "ECO.RPT"), data = ReadFile(run_ / "ECO.DAT");
  const Result quiet = Eco("--batch --quiet", pinned);
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(ReadFile(run_ / "ECO.RPT"), report);
  EXPECT_EQ(ReadFile(run_ / "ECO.DAT"), data);
  EXPECT_EQ(Eco("--quiet").status, 2);
}

// A processor error of a batch run also says on standard error what it was
// and where its report is.
TEST_F(EcoProgram, ABatchProcessorErrorIsNamedOnStandardError) {
  const Result r = Eco("--batch " + Aside("XX.CFG", EcoSetUp([](velk::SimCommon& s) {
                         s.NumStateEvents = 1;
                         velk::StateEventSpec& e = s.StateEvents(1);
                         e.VarKind = 3, e.VarIndex = 1, e.ThresholdKind = 3;  // a constant watched
                         e.SetThresholdValue(0.5);
                       })));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "eco: VELK PROCESSOR ERROR  1010 ILLEGAL STATE EVENT ONLY DD(\u2219) OR SS(\u2219) VARIABLES CAN BE "
            "CHECKED FOR THRESHOLDS; the error report is in ECO.RPT\n");
  EXPECT_NE(ReadFile(run_ / "ECO.RPT").find("V E L K   E R R O R   R E P O R T"), std::string::npos);
}

// --seed N: a whole number from 0 to 2^64 - 1, with --batch or the menu.

// A seed that does not read is a usage error: one line, no file.
const std::string kSeedNeeds = "eco: --seed needs a whole number from 0 to 18446744073709551615";

INSTANTIATE_TEST_SUITE_P(
    Seeds, EcoEndsEarly,
    ::testing::Values(EarlyEnd{"--batch --seed", 2, kSeedNeeds + "\n"},
                      EarlyEnd{"--batch --seed ''", 2, kSeedNeeds + "\n"},
                      EarlyEnd{"--batch --seed x", 2, kSeedNeeds + ", not 'x'\n"},
                      EarlyEnd{"--seed -1 --batch", 2, kSeedNeeds + ", not '-1'\n"},
                      EarlyEnd{"--seed +1 --batch", 2, kSeedNeeds + ", not '+1'\n"},
                      EarlyEnd{"--seed 18446744073709551616 --batch", 2, kSeedNeeds + ", not '18446744073709551616'\n"},
                      EarlyEnd{"--seed 1e3 --batch", 2, kSeedNeeds + ", not '1e3'\n"},
                      EarlyEnd{"--seed 0x10 --batch", 2, kSeedNeeds + ", not '0x10'\n"},
                      EarlyEnd{"--seed ' 7' --batch", 2, kSeedNeeds + ", not ' 7'\n"},
                      EarlyEnd{"--seed '7 ' --batch", 2, kSeedNeeds + ", not '7 '\n"},
                      // Read before the menu looks for its terminal.
                      EarlyEnd{"--seed abc", 2, kSeedNeeds + ", not 'abc'\n"},
                      // A good seed goes with the menu too.
                      EarlyEnd{"--seed 5", 2, kMenuNeedsATerminal}),
    velk::test_names::ByPrint{});

// ECO draws no random numbers: any seed leaves its files as they are.
TEST_F(EcoProgram, ASeedLeavesAModelWithoutRandomNumbersAsItIs) {
  // The clock pinned: the data file's header holds the time of day.
  const std::string pinned = "SOURCE_DATE_EPOCH=951868770";
  auto files = [&] { return ReadFile(run_ / "ECO.RPT") + ReadFile(run_ / "ECO.DAT"); };
  ASSERT_EQ(Eco("--batch", pinned).status, 0);
  const std::string plain = files();
  for (const char* seed : {"0", "1", "007", "18446744073709551615"}) {
    const Result r = Eco(std::string("--batch --seed ") + seed, pinned);
    EXPECT_EQ(r.status, 0) << seed << "\n" << r.err;
    EXPECT_EQ(files(), plain) << seed;
  }
  EXPECT_NE(Eco("--help").out.find("  --seed N "), std::string::npos);
}

// --budget MIB: the calendar's memory budget, 1 to 4095 MiB, with --batch or
// the menu; a value that does not read is a usage error, one line, no file.

const std::string kBudgetNeeds = "eco: --budget needs a whole number of MiB from 1 to 4095";

INSTANTIATE_TEST_SUITE_P(
    Budgets, EcoEndsEarly,
    ::testing::Values(EarlyEnd{"--batch --budget", 2, kBudgetNeeds + "\n"},
                      EarlyEnd{"--budget --batch", 2, kBudgetNeeds + "\n"},
                      EarlyEnd{"--batch --budget ''", 2, kBudgetNeeds + "\n"},
                      EarlyEnd{"--batch --budget 0", 2, kBudgetNeeds + ", not '0'\n"},
                      EarlyEnd{"--batch --budget 4096", 2, kBudgetNeeds + ", not '4096'\n"},
                      EarlyEnd{"--batch --budget 99999999999", 2, kBudgetNeeds + ", not '99999999999'\n"},
                      EarlyEnd{"--budget -1 --batch", 2, kBudgetNeeds + ", not '-1'\n"},
                      EarlyEnd{"--budget +1 --batch", 2, kBudgetNeeds + ", not '+1'\n"},
                      EarlyEnd{"--budget 1.5 --batch", 2, kBudgetNeeds + ", not '1.5'\n"},
                      EarlyEnd{"--budget 64M --batch", 2, kBudgetNeeds + ", not '64M'\n"},
                      EarlyEnd{"--budget ' 7' --batch", 2, kBudgetNeeds + ", not ' 7'\n"},
                      // Read before the menu looks for its terminal.
                      EarlyEnd{"--budget x", 2, kBudgetNeeds + ", not 'x'\n"},
                      // A good budget goes with the menu too.
                      EarlyEnd{"--budget 5", 2, kMenuNeedsATerminal}),
    velk::test_names::ByPrint{});

// The free-memory figures count down from the budget: the console's first
// line is its size, its last line and the echo report's figure are that
// less the calendar's 8 bytes, and the estimate follows. The default's 64 MiB gives
// the very files of a run without the option.
TEST_F(EcoProgram, TheBudgetSetsTheFreeMemoryFigures) {
  auto files = [&] {
    std::string data = ReadFile(run_ / "ECO.DAT");
    data = std::regex_replace(data, std::regex("; Time : [0-9:]+"), "; Time :");
    return ReadFile(run_ / "ECO.RPT") + data;
  };
  const Result plain = Eco("--batch");
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string plainFiles = files();
  const std::vector<std::string> plainLines = ConsoleLines(plain.out);
  ASSERT_FALSE(plainLines.empty());
  EXPECT_EQ(plainLines.front(), "67108864");
  EXPECT_NE(plainFiles.find("MEMORY AVAILABLE TO CALENDAR:     67108856\r\n"), std::string::npos);

  const Result same = Eco("--batch --budget 64");
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, plain.out);
  EXPECT_EQ(files(), plainFiles);

  const struct {
    const char* mib;
    const char* console;  // the first console line
    const char* free;     // the last console line and the echo report's figure
    const char* estimate;
  } cases[] = {
      {"2", "2097152", "2097144", "  83012"},
      {"200", "209715200", "209715192", "8301226"},
      {"4095", "4293918720", "4293918712", "169967615"},
  };
  for (const auto& c : cases) {
    const Result r = Eco(std::string("--batch --budget ") + c.mib);
    ASSERT_EQ(r.status, 0) << c.mib << "\n" << r.err;
    const std::vector<std::string> lines = ConsoleLines(r.out);
    ASSERT_EQ(lines.size(), plainLines.size()) << c.mib;
    EXPECT_EQ(lines.front(), c.console);
    EXPECT_EQ(lines.back(), c.free);
    const std::string report = ReadFile(run_ / "ECO.RPT");
    EXPECT_NE(report.find(std::string("MEMORY AVAILABLE TO CALENDAR:     ") + c.free + "\r\n"), std::string::npos)
        << c.mib;
    EXPECT_NE(report.find(std::string("ESTIMATED MAX CALENDAR ENTRIES:   ") + c.estimate + "\r\n"),
              std::string::npos)
        << c.mib;
  }
  EXPECT_NE(Eco("--help").out.find("  --budget MIB "), std::string::npos);
}

// ---------------------------------------------------------------------------
// The command line parsed in this process, for a model program of any name.

struct Parsed {
  std::optional<int> stop;  // the exit status the parser stopped with
  std::string out, err;
};

Parsed Parse(const velk::ModelDefinition& m, std::vector<std::string> args) {
  args.insert(args.begin(), m.programName);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  velk::Options o;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Parsed p;
  p.stop = velk::ParseCommandLine(static_cast<int>(args.size()), argv.data(), m, o);
  p.out = ::testing::internal::GetCapturedStdout();
  p.err = ::testing::internal::GetCapturedStderr();
  return p;
}

// A usage line of --help: the option it begins with (none for the menu's),
// and the options it lists.
struct UsageForm {
  std::string lead;
  std::set<std::string> options;
  bool alone = false;  // "--fields | --help | --version"
};

// The usage lines, up to the first line that is neither a usage line nor
// the continuation of one, and the option words in the rest of the text.
std::vector<UsageForm> UsageForms(const std::string& help, const std::string& program,
                                  std::set<std::string>& otherWords) {
  std::vector<UsageForm> forms;
  std::istringstream in(help);
  const std::regex option("--[a-z][a-z-]*");
  bool usage = true;
  for (std::string line; std::getline(in, line);) {
    const bool first = line.rfind("Usage: " + program + " ", 0) == 0 || line.rfind("       " + program + " ", 0) == 0;
    usage = usage && (first || (!forms.empty() && line.rfind("        ", 0) == 0));
    std::set<std::string> words;
    for (std::sregex_iterator w(line.begin(), line.end(), option), end; w != end; ++w) words.insert(w->str());
    if (!usage) {
      otherWords.insert(words.begin(), words.end());
      continue;
    }
    if (first) {
      forms.emplace_back();
      const std::string after = line.substr(line.find(program + " ") + program.size() + 1);
      forms.back().alone = after.find(" | ") != std::string::npos;
      if (!forms.back().alone && after.rfind("--", 0) == 0) forms.back().lead = after.substr(0, after.find(' '));
    }
    forms.back().options.insert(words.begin(), words.end());
    forms.back().options.erase(forms.back().lead);
  }
  return forms;
}

// The list's entries: the words an entry begins with ("--help, -h").
std::map<std::string, std::string> ListedOptions(const std::string& help) {
  std::map<std::string, std::string> listed;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  -", 0) == 0) {
      const std::string head = line.substr(2, line.find("   ", 2) - 2);
      listed[head.substr(0, head.find_first_of(" ,"))] = head;
    }
  return listed;
}

// A value each placeholder of the table takes.
std::string SampleValue(const std::string& placeholder) {
  const std::map<std::string, std::string> samples{{"FILE", "x.txt"}, {"NEW.CFG", "N.CFG"}, {"NAME=VALUE", "EndTime=1"},
                                                   {"R", "1"}, {"N", "7"}, {"MIB", "2"}};
  return samples.at(placeholder);
}

// --help is made to be read against the parser: each usage line lists the
// options that the parser takes after the line's leading option, and no
// others; the options that answer alone are the last line's; the list has an
// entry for each option with its value and other spelling; and no text of
// --help names an option the parser does not take.
TEST(CommandLine, HelpListsEveryOptionWhereTheParserTakesIt) {
  for (const char* name : {"eco", "bank"}) {
    velk::ModelDefinition m = eco::Model();
    m.programName = name;
    const Parsed help = Parse(m, {"--help"});
    ASSERT_EQ(help.stop, 0);
    EXPECT_EQ(help.out, velk::HelpText(m));
    std::set<std::string> otherWords;
    const std::vector<UsageForm> forms = UsageForms(help.out, name, otherWords);
    const std::map<std::string, std::string> listed = ListedOptions(help.out);
    const std::vector<velk::CommandOption> options = velk::CommandOptions(m);
    std::set<std::string> names, leads;
    for (const velk::CommandOption& o : options) {
      names.insert(o.name);
      if (o.leads != 0) leads.insert(o.name);
      // Its entry in the list: its name, its value and its other spelling.
      std::string head = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
      if (o.alias) head += std::string(", ") + o.alias;
      EXPECT_EQ(listed.count(o.name) ? listed.at(o.name) : "(none)", head) << name;
      if (o.alias) {
        const Parsed other = Parse(m, {o.alias});
        EXPECT_EQ(other.stop, 0) << o.alias;
        EXPECT_EQ(other.out, help.out) << o.alias;
      }
    }
    std::set<std::string> formLeads;
    int aloneForms = 0;
    for (const UsageForm& f : forms) {
      if (f.alone) {
        ++aloneForms;
        for (const velk::CommandOption& o : options) {
          const bool alone = (o.modes & velk::kAloneMode) != 0;
          EXPECT_EQ(f.options.count(o.name) == 1, alone) << o.name << " in the line of the options alone";
          if (!alone) continue;
          EXPECT_NE(Parse(m, {o.name}).stop, velk::kExitUsage) << o.name;
          EXPECT_EQ(Parse(m, {o.name, "--quiet"}).stop, velk::kExitUsage) << o.name;
        }
        continue;
      }
      formLeads.insert(f.lead);
      std::vector<std::string> start;
      if (!f.lead.empty()) {
        start.push_back(f.lead);
        for (const velk::CommandOption& o : options)
          if (o.name == f.lead && o.value && o.value[0] != '[') start.push_back(SampleValue(o.value));
      }
      for (const velk::CommandOption& o : options) {
        if (o.leads != 0 || (o.modes & velk::kAloneMode)) continue;
        std::vector<std::string> args = start;
        args.push_back(o.name);
        if (o.value) args.push_back(SampleValue(o.value));
        const Parsed p = Parse(m, args);
        EXPECT_EQ(p.stop == std::nullopt, f.options.count(o.name) == 1)
            << o.name << " after '" << f.lead << "' in the usage lines of " << name << ": " << p.err;
        EXPECT_EQ(p.err.find("unknown argument"), std::string::npos) << o.name;
      }
      for (const std::string& w : f.options) EXPECT_EQ(names.count(w), 1u) << w << " in the usage lines";
    }
    EXPECT_EQ(aloneForms, 1);
    formLeads.erase("");
    EXPECT_EQ(formLeads, leads);
    EXPECT_EQ(forms.size(), leads.size() + 2) << help.out;  // and the menu's line
    for (const std::string& w : otherWords) EXPECT_EQ(names.count(w), 1u) << w << " in --help";
    for (const auto& [option, head] : listed) EXPECT_EQ(names.count(option), 1u) << head;
  }
}

// Every message of the command line names the program that runs, and no
// other: a model program of another name points to its own --fields.
TEST(CommandLine, MessagesNameTheRunningProgram) {
  velk::ModelDefinition m;
  m.programName = "bank";
  m.title = "BANK: a queue at one teller";
  const Parsed unknownField = Parse(m, {"--batch", "--set", "Foo=1"});
  EXPECT_EQ(unknownField.stop, velk::kExitUsage);
  EXPECT_EQ(unknownField.err, "bank: --set: no set-up field is called 'Foo' (bank --fields lists them)\n");
  const std::vector<std::vector<std::string>> refused{
      {"--bogus"},
      {"--run", "2"},
      {"--set", "EndTime=1"},
      {"--save", "N.CFG", "--report", "r"},
      {"--batch", "--seed", "x"},
      {"--batch", "--report"},
      {"--help", "--batch"},
      {"--batch", "--set", "EndTime=-1"},
      {"--batch", "A.CFG", "B.CFG"},
  };
  const std::regex otherName("\\beco\\b", std::regex::icase);
  for (const auto& args : refused) {
    const Parsed p = Parse(m, args);
    EXPECT_EQ(p.stop, velk::kExitUsage) << args[0];
    EXPECT_EQ(p.err.rfind("bank: ", 0), 0u) << p.err;
    EXPECT_FALSE(std::regex_search(p.err, otherName)) << p.err;
  }
  const Parsed help = Parse(m, {"--help"});
  EXPECT_EQ(help.out.rfind("Usage: bank ", 0), 0u) << help.out;
  EXPECT_FALSE(std::regex_search(help.out, otherName)) << help.out;
}

// ---------------------------------------------------------------------------
// Times, steps and intervals beyond what the menu's form shows: the run takes
// them from --set and from a configuration file.

// A clock: SS(1) grows by 1 a unit of time, recorded beside the time.
void ClockValues() {
  velk::SimCommon& s = velk::Sim;
  s.NumDD = 1;
  s.EndTime = 10;
  s.MaxStep = s.MinStep = s.RecordDelta = 1;
  s.NumRecorded = 2;
  s.RecordedVars(2).VarKind = 1;
  s.RecordedVars(2).VarIndex = 1;
  s.RecordedVars(2).Title = "clock";
}
void ClockRate() { velk::Sim.DD(1) = 1; }

class LongRun : public velk::report_test::ReportFixture {};

TEST_F(LongRun, SetTakesAnEndTimeBeyondTheMenusFormAndTheRunGoesThere) {
  velk::ModelDefinition m;
  m.programName = "clock";
  m.InitHook = ClockValues;
  m.DerivHook = ClockRate;
  m.reportFileName = "CLOCK.RPT";
  m.dataFileName = "CLOCK.DAT";
  std::string args[] = {"clock", "--batch", "--quiet", "--set", "EndTime=2e7", "--set", "MaxStep=1e6",
                        "--set", "MinStep=1e6", "--set", "RecordDelta=1e6", "--set", "StartTime=5e6"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ASSERT_EQ(velk::RunProgram(static_cast<int>(argv.size()) - 1, argv.data(), m), 0);
  const std::string report = ReadFile(dir_ / "CLOCK.RPT");
  EXPECT_NE(report.find("ENDING TIME OF SIMULATION:       20000000.000000\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("BEGINNING TIME OF SIMULATION:     5000000.000000\r\n"), std::string::npos) << report;
  // A data line at every 1E6 up to the end time, the clock's value its time.
  const std::string data = ReadFile(dir_ / "CLOCK.DAT");
  ASSERT_NE(data.find(";$DATA\r\n"), std::string::npos) << data;
  std::istringstream lines(data.substr(data.find(";$DATA\r\n") + 8));
  double expected = 0;
  for (double t, v; lines >> t >> v; expected += 1.0E6) {
    EXPECT_EQ(t, expected);
    EXPECT_EQ(v, t);
  }
  EXPECT_GT(expected, 2.0E7) << data;
}

// A configuration file holding an end time of 2E7 and steps of 1E6: taken
// by --set, loaded and saved again byte for byte, as --set saves it.
TEST_F(EcoProgram, AFileHoldingTimesBeyondTheMenusFormLoadsAndSavesWhole) {
  const Bytes big = EcoSetUp([](velk::SimCommon& s) {
    s.EndTime = 2.0E7;
    s.MaxStep = s.RecordDelta = 1.0E6;
  });
  const Result set = Eco("--save SET.CFG --set EndTime=2e7 --set MaxStep=1e6 --set RecordDelta=1E6");
  ASSERT_EQ(set.status, 0) << set.err;
  const std::string saved = ReadFile(run_ / "SET.CFG");
  EXPECT_EQ(Bytes(saved.begin(), saved.end()), big);
  const Result again = Eco("--save AGAIN.CFG " + Aside("BIG.CFG", big));
  ASSERT_EQ(again.status, 0) << again.err;
  const std::string copy = ReadFile(run_ / "AGAIN.CFG");
  EXPECT_EQ(Bytes(copy.begin(), copy.end()), big);
  // The form's range is the menu's alone: --fields says what --set takes.
  const Result fields = Eco("--fields");
  EXPECT_NE(fields.out.find("\nEndTime               2                a number from 0 to 1.70141e+38\n"),
            std::string::npos)
      << fields.out;
}

}  // namespace
