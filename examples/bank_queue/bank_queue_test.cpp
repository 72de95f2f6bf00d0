// The bank_queue example run as a user runs it, in a fresh directory: it must
// end by itself and release its events in the order LEF ranks them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of text that begin with prefix; each must end in eol.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix, const std::string& eol) {
  std::vector<std::string> lines;
  for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
    if (at != 0 && text[at - 1] != '\n') continue;
    const std::size_t end = text.find(eol, at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return lines;
}

class BankQueue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string tmpl = (fs::temp_directory_path() / "velk_bank_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    const std::string cmd = "cd '" + dir_.string() + "' && '" BANK_BINARY "' --batch >console.txt 2>errors.txt </dev/null";
    const int rc = std::system(cmd.c_str());
    status_ = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    report_ = ReadFile(dir_ / "BANK.RPT");
    console_ = ReadFile(dir_ / "console.txt");
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static inline fs::path dir_;
  static inline int status_ = -1;
  static inline std::string report_, console_;
};

// Codes: 1 departure, 2 arrival, 3 doors close (at 12). Customers arrive at
// 0, 1, 2, 5, 7, 8, 9, 12 and 14 and need 3, 2, 2, 1, 3, 3, 2 and 2 minutes.
const std::vector<std::string> kReleases = {
    " DISCRETE EVENT:   2 RELEASED AT       0.0000",  // customer 1 arrives and is served at once
    " DISCRETE EVENT:   2 RELEASED AT       1.0000",
    " DISCRETE EVENT:   2 RELEASED AT       2.0000",
    " DISCRETE EVENT:   1 RELEASED AT       3.0000",  // customer 1 leaves, 2 is served
    // The departure was scheduled at 3, the arrival at 2: FIFO would release
    // the arrival first, LEF releases the lower code first.
    " DISCRETE EVENT:   1 RELEASED AT       5.0000",
    " DISCRETE EVENT:   2 RELEASED AT       5.0000",
    " DISCRETE EVENT:   1 RELEASED AT       7.0000",
    " DISCRETE EVENT:   2 RELEASED AT       7.0000",
    " DISCRETE EVENT:   1 RELEASED AT       8.0000",
    " DISCRETE EVENT:   2 RELEASED AT       8.0000",
    " DISCRETE EVENT:   2 RELEASED AT       9.0000",
    " DISCRETE EVENT:   1 RELEASED AT      11.0000",
    // The closing was scheduled at 0, before the arrival: under LEF the
    // arrival comes first, so customer 8 still gets in.
    " DISCRETE EVENT:   2 RELEASED AT      12.0000",
    " DISCRETE EVENT:   3 RELEASED AT      12.0000",
    " DISCRETE EVENT:   1 RELEASED AT      14.0000",
    " DISCRETE EVENT:   2 RELEASED AT      14.0000",  // customer 9 is turned away
    " DISCRETE EVENT:   1 RELEASED AT      16.0000",
    " DISCRETE EVENT:   1 RELEASED AT      18.0000",  // the last customer leaves: the run stops
};

TEST_F(BankQueue, EndsByItselfWithStatusZero) {
  EXPECT_EQ(status_, 0) << ReadFile(dir_ / "errors.txt");
}

TEST_F(BankQueue, ReportReleasesEventsInLefOrder) {
  EXPECT_EQ(LinesStarting(report_, " DISCRETE EVENT:", "\r\n"), kReleases);
}

TEST_F(BankQueue, ConsoleShowsTheSameReleaseLines) {
  EXPECT_EQ(LinesStarting(console_, " DISCRETE EVENT:", "\r\n"), kReleases);
}

TEST_F(BankQueue, SummaryStopsAtTheLastDepartureAndEndsWithTheModelsResults) {
  const std::string b10(10, ' ');
  EXPECT_NE(report_.find(b10 + "SIM-TIME AT COMPLETION:    18.000000\r\n"), std::string::npos);
  // 9 arrivals, 8 departures and the closing.
  const std::string counts = b10 + "NUMBER OF EVENTS SCHEDULED     18\r\n" +  //
                             b10 + "NUMBER OF EVENTS REMAINING      0\r\n" +  //
                             b10 + "NUMBER OF EVENTS EXECUTED      18\r\n" +  //
                             b10 + "NUMBER OF S.EVENTS EXECUTED     0\r\n";
  // Waits 0, 2, 3, 2, 1, 3, 5, 4 (20 in all); times in the bank 3, 4, 5, 3,
  // 4, 6, 7, 6 (38 in all); two in line after minutes 2, 9 and 12.
  const std::string results = "\r\n" + b10 + "BANK TELLER RESULTS\r\n" +         //
                              b10 + "CUSTOMERS SERVED          8\r\n" +         //
                              b10 + "CUSTOMERS TURNED AWAY     1\r\n" +         //
                              b10 + "LONGEST WAITING LINE      2\r\n" +         //
                              b10 + "MEAN WAIT IN LINE         2.5000\r\n" +    //
                              b10 + "MEAN TIME IN BANK         4.7500\r\n";
  ASSERT_GE(report_.size(), counts.size() + results.size());
  EXPECT_EQ(report_.substr(report_.size() - counts.size() - results.size()), counts + results);
}

}  // namespace
