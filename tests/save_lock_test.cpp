// Saves and loads beside a run's locked files: --save refuses a file another
// run writes, under any of its names; the menu's Load of the run's own
// report or data file leaves their locks held; a save stopped by a signal
// leaves no temporary file; a configuration file cut short is named with
// what it holds. What the user sees is tested: the exit status, the line on
// standard error, the files on disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/text_file.hpp"
#include "config/config_file.hpp"
#include "eco_run_dirs.hpp"
#include "sim/sim_common.hpp"
#include "test_files.hpp"
#include "tmux_session.hpp"
#include "ui/config_dialogs.hpp"

namespace {

namespace fs = std::filesystem;
using velk::e2e::PollUntil;
using velk::test_files::FileNames;
using velk::test_files::ReadFile;
using velk::test_files::WriteText;

struct Ended {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string err;
};

class SaveBesideARun : public velk::test_files::EcoRunDirs {
 protected:
  SaveBesideARun() : EcoRunDirs("velk_save_lock") {}

  // Starts eco in the run directory, its standard error aside under errName;
  // a file size limit (RLIMIT_FSIZE) when limit is given.
  pid_t Start(const std::vector<std::string>& args, const std::string& errName, rlim_t limit = RLIM_INFINITY) const {
    std::vector<std::string> all{ECO_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string dir = run_.string(), err = (aside_ / errName).string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int out = open("/dev/null", O_WRONLY);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || e < 0 || chdir(dir.c_str()) != 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(e, 2);
      const rlimit l{limit, limit};
      if (limit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &l) != 0) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }
  // Waits for the process (killed after a minute) and reads what it said.
  Ended Wait(pid_t pid, const std::string& errName) const {
    int status = -1;
    if (!PollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(60))) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    Ended e;
    e.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    e.err = ReadFile(aside_ / errName);
    return e;
  }
  Ended Eco(const std::vector<std::string>& args, rlim_t limit = RLIM_INFINITY) const {
    return Wait(Start(args, "stderr", limit), "stderr");
  }
};

// A run writes its data to run.CFG; a save to it, by that name, through a
// symbolic link or through a hard link, is refused (exit status 2, one line
// naming the file and the run), and the run's data file stays the one it
// writes, whole, with no temporary file beside it.
TEST_F(SaveBesideARun, ASaveOverAFileARunWritesIsRefused) {
  const pid_t run = Start({"--batch", "--quiet", "--set", "EndTime=100000", "--data", "run.CFG"}, "run");
  ASSERT_GT(run, 0);
  ASSERT_TRUE(PollUntil([&] { return ReadFile(run_ / "run.CFG").find(";$DATA\r\n") != std::string::npos; }));
  struct stat before {};
  ASSERT_EQ(stat((run_ / "run.CFG").c_str(), &before), 0);
  fs::create_symlink("run.CFG", run_ / "link.CFG");
  fs::create_hard_link(run_ / "run.CFG", run_ / "hard.CFG");
  for (const char* name : {"run.CFG", "link.CFG", "hard.CFG"}) {
    SCOPED_TRACE(name);
    const Ended saved = Eco({"--save", name});
    EXPECT_EQ(saved.status, 2);
    EXPECT_EQ(saved.err, std::string("eco: cannot save ") + name + ": it is in use: process " +
                             std::to_string(run) + " holds its lock\n");
  }
  EXPECT_EQ(FileNames(run_), (std::set<std::string>{"ECO.RPT", "run.CFG", "link.CFG", "hard.CFG"}));
  struct stat after {};
  ASSERT_EQ(stat((run_ / "run.CFG").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  kill(run, SIGTERM);
  const Ended ended = Wait(run, "run");
  EXPECT_EQ(ended.status, 128 + SIGTERM);
  const std::string data = ReadFile(run_ / "run.CFG");
  EXPECT_EQ(data.rfind(";$HEADER\r\n", 0), 0u) << data.substr(0, 40);
  EXPECT_EQ(data.substr(data.size() - 2), "\r\n");
  // Once the run is over the file is free to be saved over.
  EXPECT_EQ(Eco({"--save", "run.CFG"}).status, 0);
  EXPECT_EQ(ReadFile(run_ / "run.CFG").size(), std::size_t(velk::kCfgFileBytes));
}

// A signal during a save's write (SIGXFSZ, at the file size limit) ends it
// as a failing write: the old file is as it was and no temporary file is
// left beside it.
TEST_F(SaveBesideARun, ASaveCutShortLeavesTheOldFileAndNoTemporary) {
  WriteText(run_ / "OLD.CFG", "the old set-up\r\n");
  const Ended saved = Eco({"--save", "OLD.CFG"}, 4096);
  EXPECT_EQ(saved.status, 1);
  EXPECT_EQ(saved.err, "eco: cannot save OLD.CFG: File too large\n");
  EXPECT_EQ(ReadFile(run_ / "OLD.CFG"), "the old set-up\r\n");
  EXPECT_EQ(FileNames(run_), std::set<std::string>{"OLD.CFG"});
}

// A copy cut short runs on what it holds and the set-up's other values, and
// says so on standard error; so does a save made from it.
TEST_F(SaveBesideARun, AFileCutShortIsNamedWithWhatItHolds) {
  ASSERT_EQ(Eco({"--save", "WHOLE.CFG", "--set", "EndTime=4"}).status, 0);
  const std::string whole = ReadFile(run_ / "WHOLE.CFG");
  const struct {
    std::size_t bytes;
    std::vector<std::string> args;
  } cases[] = {
      {17, {"--batch", "--quiet", "CUT.CFG"}},
      {6615, {"--batch", "--quiet", "CUT.CFG"}},
      {1000, {"--save", "NEW.CFG", "CUT.CFG"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteText(run_ / "CUT.CFG", whole.substr(0, c.bytes));
    const Ended r = Eco(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "eco: CUT.CFG holds " + std::to_string(c.bytes) +
                         " of 6616 bytes; the rest of the set-up keeps its values\n");
  }
  const Ended full = Eco({"--batch", "--quiet", "WHOLE.CFG"});
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(full.err, "");
}

// The menu's Load of the run's open report and data files (by their names
// and through a hard link) reads them as any file, and their locks stay: a
// process of its own still finds them held by this one.
class LoadBesideTheRunsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = velk::test_files::MakeScratchDir("velk_load_lock");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    velk::ReportFile.CloseQuietly();
    velk::DataFile.CloseQuietly();
    fs::remove_all(dir_);
  }
  // Whether another process finds the file locked for writing by this one.
  static bool HeldByThisProcess(const fs::path& file) {
    const pid_t me = getpid();
    const pid_t child = fork();
    if (child == 0) {
      const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      _exit(fd >= 0 && fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type == F_WRLCK && lock.l_pid == me ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  fs::path dir_;
};

TEST_F(LoadBesideTheRunsFiles, TheirLocksStay) {
  const fs::path report = dir_ / "ECO.RPT", data = dir_ / "ECO.DAT";
  ASSERT_TRUE(velk::ReportFile.Create(report.string()));
  ASSERT_TRUE(velk::DataFile.Create(data.string()));
  velk::DataFile << ";$HEADER" << velk::kEol;
  fs::create_hard_link(data, dir_ / "OTHER.CFG");
  ASSERT_TRUE(HeldByThisProcess(report));
  ASSERT_TRUE(HeldByThisProcess(data));
  for (const fs::path& loaded : {report, data, dir_ / "OTHER.CFG"}) {
    SCOPED_TRACE(loaded.string());
    std::string note;
    EXPECT_EQ(velk::ReadConfiguration(loaded.string(), &note), "");
    EXPECT_EQ(note, "not loaded: " + loaded.string() + " is not a configuration file");
    EXPECT_TRUE(HeldByThisProcess(report));
    EXPECT_TRUE(HeldByThisProcess(data));
  }
  // A file that is no file of the run is read and closed as before, and the
  // locks go with the run's files.
  WriteText(dir_ / "CUT.CFG", std::string(velk::kCfgSignature));
  std::string note;
  EXPECT_EQ(velk::ReadConfiguration((dir_ / "CUT.CFG").string(), &note), "");
  EXPECT_EQ(note, (dir_ / "CUT.CFG").string() + " holds 17 of 6616 bytes; the rest of the set-up keeps its values");
  velk::ReportFile.Close();
  velk::DataFile.Close();
  EXPECT_FALSE(HeldByThisProcess(report));
  EXPECT_FALSE(HeldByThisProcess(data));
}

}  // namespace
