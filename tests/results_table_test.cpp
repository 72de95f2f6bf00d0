// velk-stats' reading of results files, its groups and its statistics: the
// fields of a file as written (quoted, on several lines, empty), files with
// and without the batch-mean columns, each kind of damage with the line it
// names, the order of the groups and the runs left out, the pooling of
// seeds and of a set extended by --run, the figures of a hand-computed
// example, the pairing of a comparison and its refusals, and the outputs.
#include "app/results_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "base/csv.hpp"

namespace velkstats {
namespace {

const std::string kHeader = "program,run,seed,kind,name,count,mean,sd,min,max,time\n";

TEST(ResultsReader, TakesFieldsAsRfc4180WritesThem) {
  // The three rows end in three ways: CR LF, a bare LF, and nothing at the end of the file. The
  // first seed is 2^64 - 1, the largest value an unsigned 64-bit number holds.
  const ResultsFile f = ReadResults(
      "program,run,seed,EndTime,XX(1),kind,name,count,mean,sd,min,max,time\n"
      "eco,1,18446744073709551615,4,\"a,b\",tally,\"say \"\"hi\"\"\",3,1.5,0.5,1,2,\r\n"
      "eco,2,0,4,,time-average,\"two\nlines\",,-2.5e-3,,,,4\n"
      "eco,3,1,4,x,recorded,Plants,,,,,,");
  ASSERT_TRUE(f.ok()) << f.error;
  // The columns between seed and kind are the set fields. A row keeps its values in the same
  // order, so values[k] belongs to setNames[k].
  EXPECT_EQ(f.setNames, (std::vector<std::string>{"EndTime", "XX(1)"}));
  ASSERT_EQ(f.rows.size(), 3u);
  EXPECT_EQ(f.rows[0].line, 2u);
  EXPECT_EQ(f.rows[0].values, (std::vector<std::string>{"4", "a,b"}));
  EXPECT_EQ(f.rows[0].kind, Kind::kTally);
  EXPECT_EQ(f.rows[0].name, "say \"hi\"");
  EXPECT_EQ(f.rows[0].mean, 1.5);
  EXPECT_EQ(f.rows[1].line, 3u);
  EXPECT_EQ(f.rows[1].run, 2u);
  // An empty set-field cell keeps its place as an empty string; dropping it would shift later
  // values against setNames.
  EXPECT_EQ(f.rows[1].values, (std::vector<std::string>{"4", ""}));
  EXPECT_EQ(f.rows[1].kind, Kind::kTimeAverage);
  EXPECT_EQ(f.rows[1].name, "two\nlines");
  EXPECT_EQ(f.rows[1].mean, -2.5e-3);
  EXPECT_EQ(f.rows[2].line, 5u);
  EXPECT_EQ(f.rows[2].kind, Kind::kRecorded);
  // An empty mean cell is read as no mean, which is not the same as a mean of 0.
  EXPECT_FALSE(f.rows[2].mean.has_value());
}

// The batch-mean columns at the end of later files change nothing of what
// the rows give; their cells may be empty.
TEST(ResultsReader, TakesFilesWithAndWithoutTheBatchMeanColumns) {
  const ResultsFile before = ReadResults(
      "program,run,seed,EndTime,kind,name,count,mean,sd,min,max,time\r\n"
      "eco,1,7,4,tally,Wait,3,1.5,0.5,1,2,\r\n"
      "eco,1,7,4,recorded,Plants,,2,,2,2,\r\n");
  // The same two rows with three more cells each: filled in for the tally, empty for the recorded
  // value.
  const ResultsFile after = ReadResults(
      "program,run,seed,EndTime,kind,name,count,mean,sd,min,max,time,bm_half_width,bm_batches,bm_lag1\r\n"
      "eco,1,7,4,tally,Wait,3,1.5,0.5,1,2,,0.25,12,-0.125\r\n"
      "eco,1,7,4,recorded,Plants,,2,,2,2,,,,\r\n");
  ASSERT_TRUE(before.ok()) << before.error;
  ASSERT_TRUE(after.ok()) << after.error;
  EXPECT_EQ(after.setNames, (std::vector<std::string>{"EndTime"}));
  // Checked with ASSERT, since the loop below uses one index for both files.
  ASSERT_EQ(after.rows.size(), before.rows.size());
  for (std::size_t k = 0; k < after.rows.size(); ++k) {
    const ResultRow &a = after.rows[k], &b = before.rows[k];
    EXPECT_EQ(std::tie(a.line, a.program, a.run, a.seed, a.values, a.kind, a.name, a.mean),
              std::tie(b.line, b.program, b.run, b.seed, b.values, b.kind, b.name, b.mean));
  }
}

// What editors and spreadsheet programs leave in a file they save: a UTF-8
// byte-order mark before the header, line ends after the last row.
TEST(ResultsReader, TakesAByteOrderMarkAndBlankLinesAtTheEnd) {
  // The row has no line end of its own; each case below adds the ends it is about.
  const std::string row = "eco,1,7,tally,Wait,3,1.5,0.5,1,2,";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a byte-order mark", "\xEF\xBB\xBF" + kHeader + row + "\n"},
      {"a blank line at the end", kHeader + row + "\n\n"},
      {"blank lines at the end, CR LF", kHeader + row + "\r\n\r\n\r\n"},
      {"blank lines of both kinds", kHeader + row + "\r\n\n\r\n"},
      {"both", "\xEF\xBB\xBF" + kHeader + row + "\n\r\n"},
  };
  for (const auto& c : cases) {
    const ResultsFile f = ReadResults(c.bytes);
    ASSERT_TRUE(f.ok()) << c.what << ": " << f.error;
    // The blank lines after the last row make no rows. A blank line with a row after it is
    // different: the next test expects it to be refused as a row of 1 field.
    ASSERT_EQ(f.rows.size(), 1u) << c.what;
    EXPECT_EQ(f.rows[0].line, 2u) << c.what;
    EXPECT_EQ(f.rows[0].program, "eco") << c.what;
    EXPECT_EQ(f.rows[0].mean, 1.5) << c.what;
  }
  EXPECT_EQ(ReadResults("\xEF\xBB\xBF\n\n").error, "1: no header row");
}

TEST(ResultsReader, RefusesDamageNamingTheLineAndWhy) {
  // A good row with its line end, so that it can stand before or after a damaged one.
  const std::string row = "eco,1,7,tally,Wait,3,1.5,0.5,1,2,\n";
  const std::string kOutOfOrder =
      "1: the header's columns are out of order: program, run, seed, the set fields, then kind, name, count, "
      "mean, sd, min, max, time (and bm_half_width, bm_batches, bm_lag1 after it, where a file has them)";
  const std::string bmHeader = "program,run,seed,kind,name,count,mean,sd,min,max,time,bm_half_width,bm_batches,bm_lag1\n";
  const struct {
    std::string bytes, error;
  } cases[] = {
      {"", "1: no header row"},
      {"program,run,seed,kind,name,count,mean,sd,min,max\n", "1: the header has no column \"time\""},
      {"program,seed,run,kind,name,count,mean,sd,min,max,time\n", kOutOfOrder},
      {"program,run,seed,kind,name,count,mean,sd,min,max,time,bm_half_width,bm_lag1,bm_batches\n", kOutOfOrder},
      {"program,run,seed,bm_lag1,kind,name,count,mean,sd,min,max,time\n", kOutOfOrder},
      {"program,run,seed,EndTime,EndTime,kind,name,count,mean,sd,min,max,time\n",
       "1: column \"EndTime\" appears twice in the header"},
      {"program,run,seed,kind,kind,name,count,mean,sd,min,max,time\n",
       "1: column \"kind\" appears twice in the header"},
      {"program,run,seed,,kind,name,count,mean,sd,min,max,time\n", "1: a set-field column without a name"},
      {kHeader + row + "eco,1,7,tally,Wait,3,1.5,0.5,1,2\n", "3: 10 fields where the header has 11"},
      {kHeader + "\n" + row, "2: 1 field where the header has 11"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" + kHeader.substr(1), "1: the header has no column \"program\""},
      {kHeader + "eco,1,7,tally,\"Wait,3,1.5,0.5,1,2,\n" + row, "2: a quoted field that is never closed"},
      {kHeader + "eco,1,7,tally,\"Wa\"it,3,1.5,0.5,1,2,\n", "2: text after the closing quote of a field"},
      {kHeader + "eco,1,7,tally,Wa\"it,3,1.5,0.5,1,2,\n", "2: a quote inside an unquoted field"},
      {kHeader + "eco,1,7,tally,Wait\r,3,1.5,0.5,1,2,\n", "2: a carriage return outside a quoted field"},
      {kHeader + "eco,1,7,tally,\"two\nlines\",3,1.5,0.5,1,2,\neco,0,7,tally,Wait,3,1.5,0.5,1,2,\n",
       "4: bad run number \"0\" (a whole number from 1)"},
      {kHeader + "eco,1.0,7,tally,Wait,3,1.5,0.5,1,2,\n", "2: bad run number \"1.0\" (a whole number from 1)"},
      {kHeader + "eco,1,-1,tally,Wait,3,1.5,0.5,1,2,\n",
       "2: bad seed \"-1\" (a whole number from 0 to 18446744073709551615)"},
      {kHeader + "eco,1,18446744073709551616,tally,Wait,3,1.5,0.5,1,2,\n",
       "2: bad seed \"18446744073709551616\" (a whole number from 0 to 18446744073709551615)"},
      {kHeader + ",1,7,tally,Wait,3,1.5,0.5,1,2,\n", "2: the program's name is empty"},
      {kHeader + "eco,1,7,Tally,Wait,3,1.5,0.5,1,2,\n", "2: unknown kind \"Tally\" (tally, time-average or recorded)"},
      {kHeader + "eco,1,7,tally,Wait,2.5,1.5,0.5,1,2,\n", "2: bad count \"2.5\" (a whole number)"},
      {kHeader + "eco,1,7,tally,Wait,3,nan,0.5,1,2,\n", "2: bad number in column \"mean\": \"nan\""},
      {kHeader + "eco,1,7,tally,Wait,3,1.5, 0.5,1,2,\n", "2: bad number in column \"sd\": \" 0.5\""},
      {kHeader + "eco,1,7,tally,Wait,3,1.5,0.5,1e999,2,\n", "2: bad number in column \"min\": \"1e999\""},
      {kHeader + "eco,1,7,time-average,Q,,1.5,,1,2,4h\n", "2: bad number in column \"time\": \"4h\""},
      {kHeader + "eco,1,7,tally,Wait,3,\"\x1b[2J\",0.5,1,2,\n", "2: bad number in column \"mean\": \"\\x1B[2J\""},
      {kHeader + "eco,1,7,tally,Wait,3," + std::string(70, '9') + "x,0.5,1,2,\n",
       "2: bad number in column \"mean\": \"" + std::string(60, '9') + "...\""},
      {bmHeader + "eco,1,7,tally,Wait,3,1.5,0.5,1,2,\n", "2: 11 fields where the header has 14"},
      {bmHeader + "eco,1,7,tally,Wait,3,1.5,0.5,1,2,,0.1x,12,0.2\n", "2: bad number in column \"bm_half_width\": \"0.1x\""},
      {bmHeader + "eco,1,7,tally,Wait,3,1.5,0.5,1,2,,0.1,1.5,0.2\n", "2: bad bm_batches \"1.5\" (a whole number)"},
      {bmHeader + "eco,1,7,tally,Wait,3,1.5,0.5,1,2,,0.1,12,inf\n", "2: bad number in column \"bm_lag1\": \"inf\""},
  };
  for (const auto& c : cases) {
    const ResultsFile f = ReadResults(c.bytes);
    // The whole message is compared, so a change of wording in the reader has to be made here too.
    EXPECT_EQ(f.error, c.error) << c.bytes;
    EXPECT_TRUE(f.rows.empty()) << c.bytes;
  }
}

TEST(AcrossReplications, HandComputedExample) {
  // Mean 5; deviations -3 -1 -1 0 5, squares summing to 36, so sd = 3; the
  // half-width is t(0.975, 4) * 3 / sqrt(5), or t(0.95, 4) at level 0.90.
  const std::vector<double> means = {2, 4, 10, 4, 5};
  // The sd divides by n - 1: 36 / 4 = 9, whose root is 3. A level of 0.95 leaves 0.025 in each
  // tail, hence the quantile at 0.975 with 4 degrees of freedom.
  const Summary s = Summarise(means, 0.95);
  EXPECT_EQ(s.n, 5u);
  EXPECT_DOUBLE_EQ(*s.mean, 5);
  EXPECT_DOUBLE_EQ(*s.sd, 3);
  // About 3.72499, the figure that the output tests' example table carries.
  EXPECT_NEAR(*s.half, 2.776445105197793 * 3 / std::sqrt(5.0), 1e-12);
  EXPECT_EQ(s.min, 2);
  EXPECT_EQ(s.max, 10);
  // The lower level gives the narrower interval, about 2.860. The level changes nothing but the
  // quantile.
  EXPECT_NEAR(*Summarise(means, 0.90).half, 2.131846786326649 * 3 / std::sqrt(5.0), 1e-12);
}

TEST(AcrossReplications, FewRunsAndHugeMeans) {
  // One mean has no spread to estimate, as n - 1 is 0, so sd and half-width are absent and not 0.
  // The mean, min and max still exist.
  const Summary one = Summarise({-4.5}, 0.95);
  EXPECT_EQ(one.n, 1u);
  EXPECT_EQ(one.mean, -4.5);
  EXPECT_FALSE(one.sd.has_value());
  EXPECT_FALSE(one.half.has_value());
  EXPECT_EQ(one.min, -4.5);
  EXPECT_EQ(one.max, -4.5);
  // With no means at all, n is 0 and the other figures are absent, so a caller must test them
  // before use.
  const Summary none = Summarise({}, 0.95);
  EXPECT_EQ(none.n, 0u);
  EXPECT_FALSE(none.mean.has_value());
  EXPECT_FALSE(none.min.has_value());
  // Means whose sum is beyond a double still have a mean and an sd.
  const Summary huge = Summarise({1e308, 1.5e308, 1.7e308}, 0.95);
  // The sum would be 4.2e308, past the largest double of about 1.8e308. In units of 1e308 the mean
  // is 1.4, the deviations are -0.4, 0.1 and 0.3, and the variance is 0.26 / 2 = 0.13.
  EXPECT_NEAR(*huge.mean / 1e308, 1.4, 1e-14);
  EXPECT_NEAR(*huge.sd / 1e308, std::sqrt(0.13), 1e-14);
  // Equal means: no spread, a half-width of 0.
  EXPECT_EQ(Summarise({7, 7}, 0.95).half, 0);
}

// Writes a group's set values as plain text for comparison: "-" where the field is not set,
// otherwise "=" and the value. The "=" keeps a field set to an empty text apart from one not set.
std::vector<std::string> Values(const GroupLine& g) {
  std::vector<std::string> v;
  for (const auto& s : g.values) v.push_back(s ? "=" + *s : "-");
  return v;
}

TEST(Grouping, OrdersGroupsAndLeavesOutRunsItCannotCount) {
  const ResultsFile a = ReadResults(
      "program,run,seed,EndTime,kind,name,count,mean,sd,min,max,time\n"
      "eco,1,1,10,tally,W,3,1,,,,\n"
      "eco,1,1,10,recorded,P,,5,,,,\n"
      "eco,1,1,10,tally,V,3,2,,,,\n"
      "eco,2,2,10,tally,W,3,3,,,,\n"
      "eco,2,2,10,tally,V,3,4,,,,\n"
      "eco,1,1,4,tally,W,3,7,,,,\n"
      "eco,2,2,4,tally,W,3,7,,,,\n"
      "eco,2,3,4,tally,W,3,10,,,,\n"
      "eco,2,2,4,tally,W,3,8,,,,\n"
      "eco,1,1,1e1,tally,W,3,8,,,,\n");
  const ResultsFile b = ReadResults(
      "program,run,seed,XX(1),kind,name,count,mean,sd,min,max,time\n"
      "bank,1,1,2,tally,Wait,3,2,,,,\n"
      "eco,1,1,2,tally,W,3,9,,,,\n"
      "eco,2,2,2,tally,W,0,,,,,\n");
  ASSERT_TRUE(a.ok()) << a.error;
  ASSERT_TRUE(b.ok()) << b.error;
  Grouping grouping;
  grouping.Add(a, "runs/a.csv");
  // The name holds an escape character, which the warnings below must show as \x1B and not pass on
  // to a terminal.
  grouping.Add(b, "b\x1b.csv");
  const Table t = grouping.Finish(0.95);
  // The table's set fields are those of both files together; each line has a place for every one
  // of them.
  EXPECT_EQ(t.setNames, (std::vector<std::string>{"EndTime", "XX(1)"}));
  // By program; then EndTime not set, 4, 10 by value, 1e1 as a text of its
  // own after it; then the kinds; then the names as first seen (W before V).
  const struct {
    std::string program;
    std::vector<std::string> values;
    Kind kind;
    std::string name;
    std::size_t n;
  } expected[] = {
      {"bank", {"-", "=2"}, Kind::kTally, "Wait", 1}, {"eco", {"-", "=2"}, Kind::kTally, "W", 1},
      {"eco", {"=4", "-"}, Kind::kTally, "W", 3},     {"eco", {"=10", "-"}, Kind::kTally, "W", 2},
      {"eco", {"=10", "-"}, Kind::kTally, "V", 2},    {"eco", {"=10", "-"}, Kind::kRecorded, "P", 1},
      {"eco", {"=1e1", "-"}, Kind::kTally, "W", 1},
  };
  // The sizes must agree before the loop, which indexes both lists with k.
  ASSERT_EQ(t.lines.size(), std::size(expected));
  for (std::size_t k = 0; k < t.lines.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(t.lines[k].program, expected[k].program);
    EXPECT_EQ(Values(t.lines[k]), expected[k].values);
    EXPECT_EQ(t.lines[k].kind, expected[k].kind);
    EXPECT_EQ(t.lines[k].name, expected[k].name);
    // The count is what shows the repeated row left out: 7, 7 and 10 have the mean 8, and with the
    // repeated row's 8 added it would still be 8.
    EXPECT_EQ(t.lines[k].summary.n, expected[k].n);
  }
  // Run 2 of seed 3 is a replication of its own; the second row of seed 2's
  // run 2 (8) is left out.
  EXPECT_EQ(t.lines[2].summary.mean, 8);
  EXPECT_EQ(t.lines[3].summary.mean, 2);
  // Rows left out are told of first, with file and line; then come the groups of one replication,
  // in the order of the table. The eco group at XX(1)=2 appears in both parts: losing run 2 leaves
  // it with one.
  EXPECT_EQ(grouping.Warnings(),
            (std::vector<std::string>{
                "eco tally \"W\" (XX(1)=2): run 2 has no mean (b\\x1B.csv:4); it is left out",
                "eco tally \"W\" (EndTime=4): 1 row repeats a seed and run of the group, left out (the first seed 2 "
                "run 2 at runs/a.csv:10, first at runs/a.csv:8)",
                "bank tally \"Wait\" (XX(1)=2): one replication; no confidence interval",
                "eco tally \"W\" (XX(1)=2): one replication; no confidence interval",
                "eco recorded \"P\" (EndTime=10): one replication; no confidence interval",
                "eco tally \"W\" (EndTime=1e1): one replication; no confidence interval",
            }));
}

// A replication is its seed and run: the runs of two seeds pool, and so do
// runs made later with another NumberOfRuns (a set extended with --run),
// since NumberOfRuns is no factor. The rows are pooled in the order of their
// seeds and runs, so the order the files come in changes no digit. A file
// given twice repeats every replication: one warning for the group.
TEST(Grouping, PoolsSeedsAndExtendedSetsAndWarnsOfRepeatsOncePerGroup) {
  const std::string head = "program,run,seed,NumberOfRuns,kind,name,count,mean,sd,min,max,time\n";
  // Five replications in all: seed 1 runs 1 to 3, spread over two files that differ in
  // NumberOfRuns, and seed 2 runs 1 and 2 from a file without that column.
  const std::vector<std::pair<std::string, ResultsFile>> files = {
      {"ten.csv", ReadResults(head + "eco,1,1,2,tally,W,3,0.1,,,,\neco,2,1,2,tally,W,3,0.2,,,,\n")},
      {"more.csv", ReadResults(head + "eco,3,1,3,tally,W,3,0.7,,,,\n")},
      {"seed2.csv", ReadResults("program,run,seed,kind,name,count,mean,sd,min,max,time\n"
                                "eco,1,2,tally,W,3,0.3,,,,\neco,2,2,tally,W,3,1e-3,,,,\n")},
  };
  for (const auto& [name, f] : files) ASSERT_TRUE(f.ok()) << name << ": " << f.error;
  // It must start in ascending order: next_permutation returns false once it wraps round to that
  // order, so the loop sees all 6 orders.
  std::vector<std::size_t> order = {0, 1, 2};
  std::string first;
  do {
    Grouping g;
    for (const std::size_t k : order) g.Add(files[k].second, files[k].first);
    const Table t = g.Finish(0.95);
    // NumberOfRuns is dropped from the set fields; kept, it would split these runs into several
    // groups.
    EXPECT_TRUE(t.setNames.empty());
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_EQ(t.lines[0].summary.n, 5u);
    EXPECT_EQ(g.Warnings(), std::vector<std::string>{});
    // The first order's output is the reference for the others. CSV is compared because it carries
    // the means' full digits: floating-point sums depend on the order of adding, and a change in
    // the last digit would be lost in the rounded text table.
    if (first.empty()) first = FormatCsv(t);
    EXPECT_EQ(FormatCsv(t), first);
  } while (std::next_permutation(order.begin(), order.end()));

  Grouping twice;
  for (const auto& [name, f] : files) twice.Add(f, name);
  // The same rows under another path. Repeats are known by seed and run within the group, not by
  // the file's name.
  twice.Add(files[0].second, "./ten.csv");
  // The repeated rows change no figure; they show up in the warning alone.
  EXPECT_EQ(FormatCsv(twice.Finish(0.95)), first);
  EXPECT_EQ(twice.Warnings(), std::vector<std::string>{"eco tally \"W\": 2 rows repeat a seed and run of the group, "
                                                       "left out (the first seed 1 run 1 at ./ten.csv:2, first at "
                                                       "ten.csv:2)"});
}

// Two seeds' runs at EndTime 4 and 8, with Service 0, 1 and 2: each value's
// runs against those of the baseline with the same EndTime, matched by seed
// and run. Service 1 against 0 pairs (1,1) (1,2) (1,3): differences 0.5,
// 0.5 and 1, their mean 2/3, sd sqrt(1/12) and half-width
// t(0.975, 2) sqrt(1/12) / sqrt(3) = t / 6, where Student's t with 2
// degrees of freedom has the quantile t(p) = (2p - 1) / sqrt(2p (1 - p)).
class Comparison : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so every comparison starts from the same rows
  // and no earlier warnings. If an ASSERT fails here, the test's body is not run.
  void SetUp() override {
    const ResultsFile x = ReadResults(
        "program,run,seed,EndTime,Service,NumberOfRuns,kind,name,count,mean,sd,min,max,time\n"
        "eco,1,1,4,0,3,tally,W,3,1,,,,\neco,2,1,4,0,3,tally,W,3,2,,,,\neco,3,1,4,0,3,tally,W,3,4,,,,\n"
        "eco,1,2,4,0,3,tally,W,3,3,,,,\n"
        "eco,1,1,4,1,3,tally,W,3,1.5,,,,\neco,2,1,4,1,3,tally,W,3,2.5,,,,\neco,3,1,4,1,3,tally,W,3,5,,,,\n"
        "eco,2,2,4,1,3,tally,W,3,9,,,,\n"
        "eco,1,1,4,2,3,tally,W,3,3,,,,\neco,2,1,4,2,3,tally,W,3,4,,,,\n"
        "eco,1,1,8,1,3,tally,W,3,1,,,,\n");
    // A file without the Service column, whose row cannot be given to any value of Service; the
    // comparison must leave it out and say so.
    const ResultsFile y = ReadResults(
        "program,run,seed,EndTime,kind,name,count,mean,sd,min,max,time\neco,1,1,4,tally,W,3,1,,,,\n");
    ASSERT_TRUE(x.ok()) << x.error;
    ASSERT_TRUE(y.ok()) << y.error;
    grouping_.Add(x, "x.csv");
    grouping_.Add(y, "y.csv");
  }
  Grouping grouping_;
};

TEST_F(Comparison, PairsTheRunsOfEachValueWithTheBaselinesBySeedAndRun) {
  // No baseline is named, so the comparison picks one itself: 0 for these rows.
  const Paired p = grouping_.Compare("Service", std::nullopt, 0.95);
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.table.baseline, "0");
  // The compared field is no longer among the set fields; each line carries it separately as its
  // value. NumberOfRuns is missing since it is no factor.
  EXPECT_EQ(p.table.setNames, std::vector<std::string>{"EndTime"});
  ASSERT_EQ(p.table.lines.size(), 3u);
  // The quantile comes to about 4.30265, so t / 6 is about 0.717109, the half-width in the text
  // table below.
  const double p975 = 0.975, t = (2 * p975 - 1) / std::sqrt(2 * p975 * (1 - p975));
  const PairLine &one = p.table.lines[0], &two = p.table.lines[1], &late = p.table.lines[2];
  EXPECT_EQ(std::tie(one.values[0], one.value), std::tie("4", "1"));
  EXPECT_EQ(one.summary.n, 3u);
  EXPECT_NEAR(*one.summary.mean, 2.0 / 3, 1e-15);
  // The deviations from 2/3 are -1/6, -1/6 and 1/3; their squares sum to 1/6, and divided by n - 1
  // = 2 that is 1/12.
  EXPECT_NEAR(*one.summary.sd, std::sqrt(1.0 / 12), 1e-15);
  EXPECT_NEAR(*one.summary.half, t / 6, 1e-13);
  EXPECT_EQ(std::tie(two.values[0], two.value), std::tie("4", "2"));
  // The pairs are 3 - 1 and 4 - 2. Both differences are exactly 2, so the spread and half-width
  // are 0 and can be compared without a tolerance.
  EXPECT_EQ(std::tie(two.summary.n, two.summary.mean, two.summary.sd, two.summary.half),
            std::make_tuple(std::size_t{2}, std::optional(2.0), std::optional(0.0), std::optional(0.0)));
  EXPECT_EQ(std::tie(late.values[0], late.value), std::tie("8", "1"));
  // EndTime 8 has no run with Service 0. Its line is kept with 0 pairs and no figures, and a
  // warning gives the reason.
  EXPECT_EQ(late.summary.n, 0u);
  EXPECT_FALSE(late.summary.mean.has_value());
  // Runs without a partner are counted from both sides. For Service 1 there is one on each side;
  // for Service 2 both are the baseline's, as it has no run 3 of seed 1 and nothing of seed 2.
  EXPECT_EQ(grouping_.Warnings(),
            (std::vector<std::string>{
                "--compare Service: y.csv has no column \"Service\"; its rows are left out",
                "eco tally \"W\" (EndTime=4; Service=1 against 0): 2 replications without a partner are left out "
                "(seed 2 run 1 of Service=0, seed 2 run 2 of Service=1)",
                "eco tally \"W\" (EndTime=4; Service=2 against 0): 2 replications without a partner are left out "
                "(seed 1 run 3 of Service=0, seed 2 run 1 of Service=0)",
                "eco tally \"W\" (EndTime=8; Service=1 against 0): no rows with Service=0; nothing to pair with",
            }));
  // The sd and half-width are written from the computed values, because their last digits depend
  // on rounding; the tolerances above have already checked them.
  EXPECT_EQ(FormatCsv(p.table),
            "program,EndTime,Service,kind,name,pairs,mean_difference,sd,half_width\n"
            "eco,4,1,tally,W,3,0.6666666666666666," + velk::CsvNumber(one.summary.sd) + "," +
                velk::CsvNumber(one.summary.half) + "\n"
            "eco,4,2,tally,W,2,2,0,0\n"
            "eco,8,1,tally,W,0,,,\n");
  // The text table rounds to six significant digits, sets numbers to the right and leaves no
  // blanks at the end of a line whose last cells are empty.
  EXPECT_EQ(FormatText(p.table),
            "program  EndTime  Service  kind   name  pairs  mean_difference        sd  half_width\n"
            "eco      4        1        tally  W         3         0.666667  0.288675    0.717109\n"
            "eco      4        2        tally  W         2                2         0           0\n"
            "eco      8        1        tally  W         0\n");
}

TEST_F(Comparison, TheBaselineNamedIsTheOneTakenAway) {
  const Paired p = grouping_.Compare("Service", "1", 0.95);
  ASSERT_EQ(p.error, "");
  // EndTime 8 has Service 1 alone, which is now the baseline itself, so no line is made for it.
  ASSERT_EQ(p.table.lines.size(), 2u);
  EXPECT_EQ(p.table.lines[0].value, "0");
  // The difference is the value minus the baseline, so naming the other side turns the earlier 2/3
  // into -2/3.
  EXPECT_NEAR(*p.table.lines[0].summary.mean, -2.0 / 3, 1e-15);
  EXPECT_EQ(p.table.lines[1].value, "2");
  EXPECT_EQ(p.table.lines[1].summary.mean, 1.5);  // 3 - 1.5 and 4 - 2.5
}

TEST_F(Comparison, RefusesWhatItCannotCompare) {
  const struct {
    std::string field;
    // Absent means that no baseline was named. An empty string is a named baseline like any other,
    // and is refused here because no row has that value.
    std::optional<std::string> baseline;
    std::string error;
  } cases[] = {
      {"Nope", std::nullopt,
       "--compare: no file has a set-field column \"Nope\" (the files have \"EndTime\", \"Service\")"},
      {"NumberOfRuns", std::nullopt,
       "--compare: \"NumberOfRuns\" says how many runs there are or which run one is, not what a run is: it is not "
       "compared"},
      {"Service", "7", "--baseline: no row has Service=7 (its values: \"0\", \"1\", \"2\")"},
      {"Service", "", "--baseline: no row has Service= (its values: \"0\", \"1\", \"2\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const Paired p = grouping_.Compare(c.field, c.baseline, 0.95);
    EXPECT_EQ(p.error, c.error);
    // A refusal gives no lines, so a caller that sees an error has no partial table to print.
    EXPECT_TRUE(p.table.lines.empty());
  }
  // One value of the field leaves nothing to take the baseline from, which is an error and not an
  // empty table.
  Grouping lone;
  lone.Add(ReadResults("program,run,seed,Service,kind,name,count,mean,sd,min,max,time\neco,1,1,0,tally,W,3,1,,,,\n"),
           "lone.csv");
  EXPECT_EQ(lone.Compare("Service", std::nullopt, 0.95).error,
            "--compare: every row has Service=0; there is no other value to compare with it");
  // The header makes the column known although no row follows, so the message differs from the one
  // for a field that no file has.
  Grouping empty;
  empty.Add(ReadResults("program,run,seed,Service,kind,name,count,mean,sd,min,max,time\n"), "empty.csv");
  EXPECT_EQ(empty.Compare("Service", std::nullopt, 0.95).error,
            "--compare: no row has a value of \"Service\" (the files that have the column have no rows)");
}

// Builds a table by hand, so the output tests depend on neither the reader nor the grouping.
Table Example() {
  Table t;
  t.setNames = {"XX(1)"};
  // The summary's figures stand in the order n, mean, sd, half-width, min, max. The name holds a
  // comma and quotes, both of which matter to CSV.
  t.lines.push_back({"eco", {"0.5"}, Kind::kTally, "Wait, \"long\"", {5, 5, 3, 3.7249919946112997, 2, 10}});
  // The sparse line: a set field without a value, one run and so no sd or half-width, and a name
  // with a two-byte UTF-8 letter and a line break.
  t.lines.push_back({"eco",
                     {std::nullopt},
                     Kind::kRecorded,
                     "\xce\x98\nB",
                     {1, 1234567.5, std::nullopt, std::nullopt, 1234567.5, 1234567.5}});
  return t;
}

TEST(Output, TableAlignsItsColumns) {
  // The line break in the name is written as \n to keep the row on one line. The two-byte letter
  // counts as one column: the name takes 4 places, so 13 blanks put its run count under the 5
  // above. Missing figures leave blanks of the column's width.
  EXPECT_EQ(FormatText(Example()),
            "program  XX(1)  kind      name          runs         mean  sd  half_width          min          max\n"
            "eco      0.5    tally     Wait, \"long\"     5            5   3     3.72499            2           10\n"
            "eco             recorded  \xce\x98\\nB             1  1.23457e+06                  1.23457e+06  "
            "1.23457e+06\n");
}

TEST(Output, CsvQuotesAsTheResultsFilesDo) {
  // Here the line break stays as it is inside quotes, and inner quotes are doubled. Missing values
  // become empty cells, and numbers keep their digits: 1234567.5, where the text table has
  // 1.23457e+06.
  EXPECT_EQ(FormatCsv(Example()),
            "program,XX(1),kind,name,runs,mean,sd,half_width,min,max\n"
            "eco,0.5,tally,\"Wait, \"\"long\"\"\",5,5,3,3.7249919946112997,2,10\n"
            "eco,,recorded,\"\xce\x98\nB\",1,1234567.5,,,1234567.5,1234567.5\n");
}

}  // namespace
}  // namespace velkstats
