// Named parameters as a modeller's user meets them, on the tiny model of
// parameter_model.cpp (Rate in XX(3), Gap in XX(7), Top in XX(100)): their
// lines in --fields, --set by name or by slot reaching the run and heading
// the results file's column, the refusals of parameters that clash, and
// velk-stats grouping by a parameter's column.
#include <gtest/gtest.h>
#include <stdlib.h>  // setenv, unsetenv
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;
using velk::test_files::FileNames;
using velk::test_files::ReadFile;

struct Result {
  int status = -1;
  std::string out, err;
};

class ParameterProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = velk::test_files::MakeScratchDir("velk_parameter");
    ASSERT_FALSE(root_.empty());
    fs::create_directory(run_ = root_ / "run");
  }
  void TearDown() override {
    unsetenv("VELK_TEST_PARAMETER");
    fs::remove_all(root_);
  }

  // binary with args (shell words) in the run directory, with
  // VELK_TEST_PARAMETER set to extra unless it is empty; its output is kept
  // beside the run directory.
  Result Run(const char* binary, const std::string& args, const std::string& extra = "") {
    if (extra.empty())
      unsetenv("VELK_TEST_PARAMETER");
    else
      setenv("VELK_TEST_PARAMETER", extra.c_str(), 1);
    const std::string cmd = "cd '" + run_.string() + "' && timeout 60 '" + binary + "' " + args + " >'" +
                            (root_ / "stdout").string() + "' 2>'" + (root_ / "stderr").string() + "' </dev/null";
    const int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(root_ / "stdout"), ReadFile(root_ / "stderr")};
  }
  Result Model(const std::string& args, const std::string& extra = "") { return Run(MODEL_BINARY, args, extra); }

  fs::path root_, run_;
};

TEST_F(ParameterProgram, FieldsListEachParameterAfterTheFieldsWithItsDefaultSlotAndDescription) {
  const Result r = Model("--fields");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string tail =
      "XX(i)                 i = 1 to 100     a number from -1.70141e+38 to 1.70141e+38\n"
      "Rate                  0.5              XX(3): customers arriving a minute, on average\n"
      "Gap                   2.25             XX(7): minutes between two looks at the door\n"
      "Top                   -1               XX(100): the last slot\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(r.err, "");
}

// The tally adds Rate as the model reads it; the recorded column is XX(7),
// Gap's slot. A parameter's column is headed by its name whichever way it
// is given, and a later value of it wins; a slot no parameter has keeps its
// XX name. The results file's lines end in CR LF; the batch-mean cells of
// a tally of one observation and of a recorded column are empty.
TEST_F(ParameterProgram, SetByNameOrSlotReachesTheRunAndHeadsTheColumnWithTheName) {
  const std::string head = "program,run,seed,",
                    tail = "kind,name,count,mean,sd,min,max,time,bm_half_width,bm_batches,bm_lag1\r\n";
  const std::string row = "parameter_model,1,12345,";
  const struct {
    const char* args;
    std::string csv;
  } cases[] = {
      {"", head + tail + row + "tally,Rate seen,1,0.5,,0.5,0.5,,,,\r\n" + row +
               "recorded,Gap,,2.25,,2.25,2.25,,,,\r\n"},
      {"--set Rate=0.75 --set Gap=4", head + "Rate,Gap," + tail + row +
                                          "0.75,4,tally,Rate seen,1,0.75,,0.75,0.75,,,,\r\n" + row +
                                          "0.75,4,recorded,Gap,,4,,4,4,,,,\r\n"},
      {"--set 'XX(3)=0.625'", head + "Rate," + tail + row + "0.625,tally,Rate seen,1,0.625,,0.625,0.625,,,,\r\n" + row +
                                  "0.625,recorded,Gap,,2.25,,2.25,2.25,,,,\r\n"},
      {"--set Rate=0.75 --set 'XX(7)=4' --set 'XX(3)=0.625' --set 'XX(4)=1'",
       head + "Rate,Gap,XX(4)," + tail + row + "0.625,4,1,tally,Rate seen,1,0.625,,0.625,0.625,,,,\r\n" + row +
           "0.625,4,1,recorded,Gap,,4,,4,4,,,,\r\n"},
      // Leading zeros name the same slot: XX(04) is XX(4), XX(003) is Rate.
      {"--set 'XX(04)=1' --set 'XX(003)=0.625' --set 'XX(4)=2'",
       head + "XX(4),Rate," + tail + row + "2,0.625,tally,Rate seen,1,0.625,,0.625,0.625,,,,\r\n" + row +
           "2,0.625,recorded,Gap,,2.25,,2.25,2.25,,,,\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Model(std::string("--batch --quiet ") + c.args + " --results out.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(run_ / "out.csv"), c.csv);
  }
}

// Each refusal is one line on standard error, exit status 2, and no file
// made: a model's parameter that clashes (VELK_TEST_PARAMETER adds it), and
// a value or a name --set cannot take.
TEST_F(ParameterProgram, ClashesAndBadValuesAreRefusedBeforeAnyFileIsMade) {
  const std::string from = " a number from -1.70141e+38 to 1.70141e+38";
  const std::string uncarried = " (XX(10)) has a name that --set NAME=VALUE cannot carry: ";
  const struct {
    std::string extra, args, line;
  } cases[] = {
      {"EndTime:10", "", "parameter \"EndTime\" (XX(10)) has the name of a set-up field"},
      {"XX(5):10", "", "parameter \"XX(5)\" (XX(10)) has the name of a set-up field"},
      {"SS(x):10", "", "parameter \"SS(x)\" (XX(10)) has the name of a set-up field"},
      {"seed:10", "", "parameter \"seed\" (XX(10)) has the name of a column of the results file"},
      {"Rate:10", "", "parameters \"Rate\" (XX(3)) and \"Rate\" (XX(10)) have one name"},
      {"Other:3", "", "parameters \"Rate\" and \"Other\" share XX(3)"},
      {"Far:101", "", "parameter \"Far\" has the slot XX(101), outside XX(1) to XX(100)"},
      {"Low:0", "", "parameter \"Low\" has the slot XX(0), outside XX(1) to XX(100)"},
      {":10", "", "parameter \"\"" + uncarried + "it is empty"},
      {"a=b:10", "", "parameter \"a=b\"" + uncarried + "it holds '='"},
      {"a b:10", "", "parameter \"a b\"" + uncarried + "it holds a blank"},
      {"a\tb:10", "", "parameter \"a\\tb\"" + uncarried + "it holds a control character"},
      {"--x:10", "", "parameter \"--x\"" + uncarried + "it begins with --"},
      {"Big:10:1e39", "", "parameter \"Big\" (XX(10)) has the default 1e+39, not" + from},
      {"Two:10:1:two\nlines", "", "parameter \"Two\" (XX(10)) has a control character in its description"},
      {"", "--set Rate=abc", "--set Rate: 'abc' is not" + from},
      {"", "--set Gap=1e39", "--set Gap: '1e39' is not" + from},
      {"", "--set Rat=1", "--set: no set-up field or parameter is called 'Rat' (parameter_model --fields lists them)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra + " " + c.args);
    const Result r = Model("--batch " + c.args + " --results out.csv", c.extra);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "parameter_model: " + c.line + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(FileNames(run_), std::set<std::string>{});
  }
  // A model whose parameters clash answers nothing else either.
  const Result fields = Model("--fields", "EndTime:10");
  EXPECT_EQ(fields.status, 2);
  EXPECT_EQ(fields.out, "");
}

TEST_F(ParameterProgram, VelkStatsGroupsByTheParametersColumn) {
  for (const char* set : {"--set Rate=0.75 --results a.csv", "--set 'XX(3)=0.625' --results b.csv",
                          "--results c.csv"}) {
    const Result r = Model(std::string("--batch --quiet --set NumberOfRuns=2 ") + set);
    ASSERT_EQ(r.status, 0) << set << ": " << r.err;
  }
  const Result r = Run(VELK_STATS_BINARY, "--csv a.csv b.csv c.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "program,Rate,kind,name,runs,mean,sd,half_width,min,max\n"
            "parameter_model,,tally,Rate seen,2,0.5,0,0,0.5,0.5\n"
            "parameter_model,,recorded,Gap,2,2.25,0,0,2.25,2.25\n"
            "parameter_model,0.625,tally,Rate seen,2,0.625,0,0,0.625,0.625\n"
            "parameter_model,0.625,recorded,Gap,2,2.25,0,0,2.25,2.25\n"
            "parameter_model,0.75,tally,Rate seen,2,0.75,0,0,0.75,0.75\n"
            "parameter_model,0.75,recorded,Gap,2,2.25,0,0,2.25,2.25\n");
}

}  // namespace
