// Text files as the report and the recorded-data file use them: a line
// reaches the file when its line end comes (held lines at the next flush),
// an existing file keeps its bytes until the first byte is written, and a
// failing write is found at its line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>

#include "base/runtime_error.hpp"
#include "base/text_file.hpp"
#include "test_files.hpp"

namespace velk {
namespace {

namespace fs = std::filesystem;
using test_files::ReadFile;
using test_files::WriteText;

class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_files::MakeScratchDir("velk_text_file");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    file_.CloseQuietly();
    fs::remove_all(dir_);
  }
  std::string Name() const { return (dir_ / "T.RPT").string(); }
  std::string Bytes() const { return ReadFile(dir_ / "T.RPT"); }

  TextFile file_{"report"};
  fs::path dir_;
};

TEST_F(TextFiles, ALineReachesTheFileWhenItsLineEndComes) {
  ASSERT_TRUE(file_.Create(Name()));
  EXPECT_TRUE(fs::exists(Name()));
  file_ << "first" << " line";
  EXPECT_EQ(Bytes(), "");
  file_ << kEol;
  EXPECT_EQ(Bytes(), "first line\r\n");
  file_ << "a line in one piece\r\n";
  EXPECT_EQ(Bytes(), "first line\r\na line in one piece\r\n");
  file_ << kEol << "part";
  EXPECT_EQ(Bytes(), "first line\r\na line in one piece\r\n\r\n");
  file_.Flush();
  EXPECT_EQ(Bytes(), "first line\r\na line in one piece\r\n\r\npart");
  file_ << " of a line";
  file_.Close();
  EXPECT_FALSE(file_.IsOpen());
  EXPECT_EQ(Bytes(), "first line\r\na line in one piece\r\n\r\npart of a line");
}

// Held lines (a header block) wait for the next flush and go out with the
// line that follows them; after that, lines go out at their ends again. On
// every way out the close writes what is held, and a file with lines held
// is not taken away as unwritten.
TEST_F(TextFiles, HeldLinesGoOutWithTheNextFlushOrTheClose) {
  ASSERT_TRUE(file_.Create(Name()));
  file_.HoldLines();
  file_ << "head" << kEol << "columns\r\n";
  EXPECT_EQ(Bytes(), "");
  file_ << "first data line\r\n";
  EXPECT_EQ(Bytes(), "");
  file_.Flush();
  EXPECT_EQ(Bytes(), "head\r\ncolumns\r\nfirst data line\r\n");
  file_ << "next" << kEol;
  EXPECT_EQ(Bytes(), "head\r\ncolumns\r\nfirst data line\r\nnext\r\n");

  for (const bool quietly : {false, true}) {
    SCOPED_TRACE(quietly ? "CloseQuietly" : "Close");
    fs::remove(Name());
    ASSERT_TRUE(file_.Create(Name()));
    file_.HoldLines();
    file_ << "head" << kEol << "part";
    file_.RemoveIfUnwritten();
    ASSERT_TRUE(file_.IsOpen());
    EXPECT_EQ(Bytes(), "");
    if (quietly)
      file_.CloseQuietly();
    else
      file_.Close();
    EXPECT_EQ(Bytes(), "head\r\npart");
  }
}

// A gathering file holds its lines across flushes: each flush writes what
// gathered since the last, a new opening gathers no more, and a long block
// goes out in 64 KiB parts without a flush.
TEST_F(TextFiles, AGatheringFileWritesAtEachFlushAndEvery64KiB) {
  ASSERT_TRUE(file_.Create(Name()));
  file_.GatherLines();
  file_ << "echo" << kEol;
  EXPECT_EQ(Bytes(), "");
  file_.Flush();
  EXPECT_EQ(Bytes(), "echo\r\n");
  file_ << "during the run\r\n" << "part";
  EXPECT_EQ(Bytes(), "echo\r\n");
  file_.Flush();
  EXPECT_EQ(Bytes(), "echo\r\nduring the run\r\npart");
  const std::string line(99, 'x');
  for (int i = 0; i < 700; ++i) file_ << line << kEol;
  EXPECT_GE(Bytes().size(), std::size_t{64 * 1024});
  EXPECT_LT(Bytes().size(), std::size_t{70000});
  file_.Close();
  EXPECT_EQ(Bytes().size(), std::string("echo\r\nduring the run\r\npart").size() + 700 * 101);

  fs::remove(Name());
  ASSERT_TRUE(file_.Create(Name()));
  file_ << "no longer gathered" << kEol;
  EXPECT_EQ(Bytes(), "no longer gathered\r\n");
}

TEST_F(TextFiles, AnExistingFileKeepsItsBytesUntilTheFirstByteIsWritten) {
  WriteText(dir_ / "T.RPT", "yesterday's report, longer than today's\r\n");
  ASSERT_TRUE(file_.Create(Name()));
  file_.Flush();
  file_.Close();
  EXPECT_EQ(Bytes(), "yesterday's report, longer than today's\r\n");
  // Opened again: the first line replaces the old bytes, all of them.
  ASSERT_TRUE(file_.Create(Name()));
  file_ << "today" << kEol;
  EXPECT_EQ(Bytes(), "today\r\n");
  file_ << "more" << kEol;
  file_.Close();
  EXPECT_EQ(Bytes(), "today\r\nmore\r\n");
  // Only an unfinished line: written at the close, the old bytes gone.
  ASSERT_TRUE(file_.Create(Name()));
  file_ << "x";
  file_.CloseQuietly();
  EXPECT_EQ(Bytes(), "x");
}

TEST_F(TextFiles, AFailingWriteIsFoundAtItsLineAndNamesTheFile) {
  // A full device takes opening and refuses every byte.
  const std::string full = (dir_ / "FULL").string();
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "device nodes are made by root";
  ASSERT_TRUE(file_.Create(full));
  file_ << "held until the line end";
  try {
    file_ << kEol;
    ADD_FAILURE() << "the write did not fail";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write the report file \"" + full + "\": No space left on device");
  }
  // The failed line is not tried again at the close.
  EXPECT_NO_THROW(file_.Close());
}

TEST_F(TextFiles, NoFileNoWrite) {
  EXPECT_FALSE(file_.Create(dir_.string()));  // a directory
  EXPECT_FALSE(file_.Create((dir_ / "none" / "T.RPT").string()));
  EXPECT_FALSE(file_.IsOpen());
  try {
    file_ << "text";
    ADD_FAILURE() << "a write to a closed file went through";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(std::string(e.what()), "write to the report file, which is not open");
  }
  EXPECT_NO_THROW(file_.Close());
}

}  // namespace
}  // namespace velk
