// Configuration files: the bytes a save writes, safe replacement of an old
// file (what it was kept, links followed, no device or pipe written), the
// names a save uses, what a load takes from good, foreign, short
// and damaged files, the file picker and the Save and Load dialogues.
#include <gtest/gtest.h>
#include <signal.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "block_offsets.hpp"
#include "calendar/event_calendar.hpp"
#include "config/config_file.hpp"
#include "config/setup_check.hpp"
#include "program/reset.hpp"
#include "real48_reference.hpp"
#include "scripted_keys.hpp"
#include "sim/block_layout.hpp"
#include "sim/sim_common.hpp"
#include "test_files.hpp"
#include "ui/config_dialogs.hpp"
#include "ui/file_picker.hpp"

namespace velk {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test_files::FileNames;
using test_files::ReadBytes;
using test_files::WriteBytes;
using test_files::WriteText;
using testing::ScriptedKeys;
using testing::ScreenRow;
using namespace block_offsets;
using real48_reference::ImageOf;

// A file image put together field by field; bytes that carry no meaning
// (past a string's length, after a threshold index) are not compared.
class FileImage {
 public:
  FileImage() : bytes_(kFileBytes, 0), compared_(kFileBytes, true) {
    std::copy(kSignature.begin(), kSignature.end(), bytes_.begin());
  }
  void Byte(Place at, unsigned v) { bytes_.at(FileAt(at)) = static_cast<std::uint8_t>(v); }
  void Word(Place at, unsigned v) { Byte(at, v & 0xFF), Byte(at + 1, (v >> 8) & 0xFF); }
  void Integer(Place at, int v) { Word(at, static_cast<unsigned>(v) & 0xFFFF); }
  void LongInt(Place at, long v) {
    const auto u = static_cast<std::uint32_t>(v);
    Word(at, u & 0xFFFF), Word(at + 2, u >> 16);
  }
  void Bool(Place at, bool v) { Byte(at, v ? 1 : 0); }
  void Str(Place at, int n, const std::string& s) {
    Byte(at, static_cast<unsigned>(s.size()));
    for (std::size_t k = 0; k < s.size(); ++k) Byte(at + 1 + static_cast<int>(k), static_cast<unsigned char>(s[k]));
    Ignore(at + 1 + static_cast<int>(s.size()), n - static_cast<int>(s.size()));
  }
  void R48(Place at, double v) {
    const Real48Bytes b = ImageOf(v);
    std::copy(b.begin(), b.end(), bytes_.begin() + FileAt(at));
  }
  void Ignore(Place at, int n) {
    for (int k = 0; k < n; ++k) compared_.at(FileAt(at + k)) = false;
  }
  // The offsets where actual differs, as text.
  std::string Differences(const Bytes& actual) const {
    std::string out;
    int shown = 0;
    for (int k = 0; k < kFileBytes && k < static_cast<int>(actual.size()); ++k)
      if (compared_[k] && actual[k] != bytes_[k] && shown++ < 20)
        out += " @" + std::to_string(k) + " want " + std::to_string(bytes_[k]) + " got " + std::to_string(actual[k]);
    return out;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  std::vector<bool> compared_;
};

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    dir_ = test_files::MakeScratchDir("velk_cfg");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
    ResetAll();
  }
  std::string In(const std::string& name) const { return (dir_ / name).string(); }

  // A set-up such as the ECO program holds after some editing.
  static void EcoLikeSetUp() {
    SimCommon& s = Sim;
    s.RunNumber = 1;
    s.NumberOfRuns = 1;
    s.UserName = "---NAME---";
    s.ProjectTitle = "PROJECT/NO";
    s.EchoInput = s.RunSimulation = s.PrintSummary = s.Reinitialize = true;
    s.EndTime = 2.0;
    s.RecordDelta = s.MaxStep = 0.025;
    s.MinStep = 0.0025;
    s.NumDD = 5;
    s.NumSS = 1;
    s.NumEquations = 6;
    s.SS(1) = 0.83;
    s.NumRecorded = 3;
    s.RecordedVars(2).VarKind = 1;
    s.RecordedVars(2).VarIndex = 1;
    s.RecordedVars(2).Title = "Plants";
    s.NumStateEvents = 1;
    s.StateEvents(1).VarKind = 1;
    s.StateEvents(1).VarIndex = 2;
    s.StateEvents(1).ThresholdKind = 3;
    s.StateEvents(1).SetThresholdValue(0.5);
  }

  fs::path dir_;
};

// Every field of every block is set to a value of its own (negative, large,
// fractional, at both ends of the arrays) and must appear at its documented
// place in its documented encoding; nothing else is in the file.
TEST_F(ConfigFile, ASaveWritesTheSignatureAndEachFieldAtItsPlace) {
  SimCommon& s = Sim;
  FileImage want;
  auto word = [&](std::uint16_t& f, Place at, unsigned v) { f = static_cast<std::uint16_t>(v), want.Word(at, v); };
  auto integer = [&](std::int16_t& f, Place at, int v) { f = static_cast<std::int16_t>(v), want.Integer(at, v); };
  auto byte = [&](std::uint8_t& f, Place at, unsigned v) { f = static_cast<std::uint8_t>(v), want.Byte(at, v); };
  auto boolean = [&](bool& f, Place at, bool v) { f = v, want.Bool(at, v); };
  auto real = [&](Real& f, Place at, double v) { f = v, want.R48(at, v); };
  auto text = [&](PString<15>& f, Place at, const std::string& v) { f = v, want.Str(at, 15, v); };

  word(s.DumpEntryCount, kDumpEntryCount, 65535);
  integer(s.RunNumber, kRunNumber, 3);
  word(s.NumberOfRuns, kNumberOfRuns, 40000);

  text(s.UserName, kUserName, "Ada Lovelace");
  text(s.ProjectTitle, kProjectTitle, "ECO/1987-03 run");  // all 15 characters
  boolean(s.EchoInput, kEchoInput, false);
  boolean(s.RunSimulation, kRunSimulation, true);
  boolean(s.PrintSummary, kPrintSummary, false);
  boolean(s.Reinitialize, kReinitialize, true);
  s.ProjectDate = 141234, want.LongInt(kProjectDate, 141234);
  byte(s.SecondaryPriority, kSecondaryPriority, 2);
  boolean(s.StopFlag, kStopFlag, true);

  real(s.StartTime, kStartTime, 1.5);
  real(s.EndTime, kEndTime, 12.25);
  real(s.NextStep, kNextStep, 0.05);
  real(s.LastTime, kLastTime, 0.3);
  real(s.TNOW, kTNOW, 0.7);
  real(s.NextEventTime, kNextEventTime, 1.0E20);
  real(s.NextSaveTime, kNextSaveTime, 0.75);
  real(s.StepTaken, kStepTaken, -0.125);

  word(s.NumAttributes, kNumAttributes, 7);
  s.Attributes(1) = 9;  // the unstored part of block 4
  s.EventsExecuted = 5;
  s.nsim = 2;

  real(s.RecordDelta, kRecordDelta, 0.025);
  real(s.MaxStep, kMaxStep, 0.02);
  real(s.MinStep, kMinStep, 0.0025);
  real(s.StepSize, kStepSize, 1.0E20);
  integer(s.NumDD, kNumDD, 5);
  integer(s.NumSS, kNumSS, 1);
  integer(s.NumEquations, kNumEquations, 6);
  real(s.AbsError, kAbsError, 1.0E-5);
  real(s.RelError, kRelError, 3.0E-4);
  boolean(s.PrintDiscreteRelease, kPrintDiscreteRelease, true);

  real(s.DD(1), Element(kDD, 1), -4.03);
  real(s.DD(100), Element(kDD, 100), 17.87);
  real(s.PrevDD(50), Element(kPrevDD, 50), 2.0);
  real(s.SS(1), Element(kSS, 1), 0.83);
  real(s.SS(6), Element(kSS, 6), 95.9);
  real(s.PrevSS(100), Element(kPrevSS, 100), -1.0E-3);
  real(s.XX(42), Element(kXX, 42), 1234.5678);
  real(s.PrevXX(1), Element(kPrevXX, 1), 6.283185307176609);

  // A state event with a constant threshold and one with a variable threshold.
  StateEventSpec& e1 = s.StateEvents(1);
  integer(e1.EventCode, StateEvent(1) + state_event::kEventCode, 11);
  byte(e1.VarKind, StateEvent(1) + state_event::kVarKind, 1);
  word(e1.VarIndex, StateEvent(1) + state_event::kVarIndex, 3);
  byte(e1.Direction, StateEvent(1) + state_event::kDirection, 2);
  byte(e1.ThresholdKind, StateEvent(1) + state_event::kThresholdKind, 3);
  real(e1.Tolerance, StateEvent(1) + state_event::kTolerance, 0.001);
  e1.SetThresholdValue(2.5), want.R48(StateEvent(1) + state_event::kThreshold, 2.5);
  StateEventSpec& e2 = s.StateEvents(2);
  integer(e2.EventCode, StateEvent(2) + state_event::kEventCode, -300);
  byte(e2.VarKind, StateEvent(2) + state_event::kVarKind, 0);
  word(e2.VarIndex, StateEvent(2) + state_event::kVarIndex, 100);
  byte(e2.Direction, StateEvent(2) + state_event::kDirection, 1);
  byte(e2.ThresholdKind, StateEvent(2) + state_event::kThresholdKind, 2);
  real(e2.Tolerance, StateEvent(2) + state_event::kTolerance, 0);
  e2.SetThresholdIndex(42), want.Word(StateEvent(2) + state_event::kThreshold, 42);
  want.Ignore(StateEvent(2) + state_event::kThreshold + 2, 4);
  integer(s.StateEvents(100).EventCode, StateEvent(100), 0x1234);
  integer(s.NumStateEvents, kNumStateEvents, 2);
  boolean(s.PrintStateRelease, kPrintStateRelease, false);
  integer(s.StateEventsExecuted, kStateEventsExecuted, 9);

  integer(s.NumRecorded, kNumRecorded, 3);
  boolean(s.RecordAtEvents, kRecordAtEvents, true);
  want.Ignore(RecordedVar(1), recorded_var::kBytes);  // the time column's entry is never used
  byte(s.RecordedVars(2).VarKind, RecordedVar(2) + recorded_var::kVarKind, 1);
  word(s.RecordedVars(2).VarIndex, RecordedVar(2) + recorded_var::kVarIndex, 5);
  text(s.RecordedVars(2).Title, RecordedVar(2) + recorded_var::kTitle, "Environment");
  byte(s.RecordedVars(3).VarKind, RecordedVar(3) + recorded_var::kVarKind, 2);
  word(s.RecordedVars(3).VarIndex, RecordedVar(3) + recorded_var::kVarIndex, 300);
  text(s.RecordedVars(3).Title, RecordedVar(3) + recorded_var::kTitle, "");
  text(s.RecordedVars(50).Title, RecordedVar(50) + recorded_var::kTitle, "Solar Energy");

  ASSERT_EQ(WriteConfiguration(In("SETUP.CFG")), "");
  const Bytes got = ReadBytes(dir_ / "SETUP.CFG");
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kFileBytes));
  EXPECT_EQ(want.Differences(got), "");
  EXPECT_EQ(FileNames(dir_), std::set<std::string>{"SETUP.CFG"});
}

// Runs WriteConfiguration in a child made ready by prepare (a limit, another
// user); gives back its answer, or what prepare says went wrong.
std::string WriteInChild(const std::string& name, const std::function<std::string()>& prepare) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string answer = prepare();
    if (answer.empty()) {
      const std::string why = WriteConfiguration(name);
      answer = why.empty() ? "(saved)" : why;
    }
    if (write(fds[1], answer.data(), answer.size()) < 0) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  std::string answer;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return answer;
}

// WriteConfiguration in a child whose files may not grow beyond limit
// bytes, as on a full disk.
std::string WriteWithFileSizeLimit(const std::string& name, rlim_t limit) {
  return WriteInChild(name, [limit] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit rl{};
    getrlimit(RLIMIT_FSIZE, &rl);
    rl.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &rl);
    return std::string();
  });
}

TEST_F(ConfigFile, AnOldFileIsReplacedOnlyByACompleteNewOne) {
  EcoLikeSetUp();
  const Bytes old(100, 0x55);

  // Replacing works, and leaves nothing else behind.
  WriteBytes(dir_ / "ECO.CFG", old);
  ASSERT_EQ(WriteConfiguration(In("ECO.CFG")), "");
  EXPECT_EQ(ReadBytes(dir_ / "ECO.CFG").size(), static_cast<std::size_t>(kFileBytes));
  EXPECT_EQ(FileNames(dir_), std::set<std::string>{"ECO.CFG"});

  // A write that runs out of room mid-way.
  WriteBytes(dir_ / "ECO.CFG", old);
  const std::string full = WriteWithFileSizeLimit(In("ECO.CFG"), 1000);
  EXPECT_NE(full, "(saved)");
  EXPECT_NE(full, "");
  EXPECT_EQ(ReadBytes(dir_ / "ECO.CFG"), old);
  EXPECT_EQ(FileNames(dir_), std::set<std::string>{"ECO.CFG"});

  // A directory in the way of the new file.
  fs::create_directory(dir_ / "TAKEN.CFG");
  WriteText(dir_ / "TAKEN.CFG" / "inside", "x");
  EXPECT_NE(WriteConfiguration(In("TAKEN.CFG")), "");
  EXPECT_TRUE(fs::is_directory(dir_ / "TAKEN.CFG"));
  EXPECT_EQ(FileNames(dir_), (std::set<std::string>{"ECO.CFG", "TAKEN.CFG"}));

  // A directory that does not exist.
  EXPECT_NE(WriteConfiguration(In("NOWHERE/ECO.CFG")), "");
  EXPECT_EQ(FileNames(dir_), (std::set<std::string>{"ECO.CFG", "TAKEN.CFG"}));

  // A directory that cannot be written (only for a user that permissions bind).
  if (geteuid() != 0) {
    fs::create_directory(dir_ / "ro");
    WriteBytes(dir_ / "ro" / "ECO.CFG", old);
    fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_NE(WriteConfiguration(In("ro/ECO.CFG")), "");
    EXPECT_EQ(ReadBytes(dir_ / "ro" / "ECO.CFG"), old);
    EXPECT_EQ(FileNames(dir_ / "ro"), std::set<std::string>{"ECO.CFG"});
    fs::permissions(dir_ / "ro", fs::perms::owner_all);
  }
}

// What a name leads to, for the checks below.
struct Node {
  fs::file_type type;
  std::string text;  // a link's target, a regular file's contents
};

Node Look(const fs::path& p) {
  const fs::file_status st = fs::symlink_status(p);
  if (fs::is_symlink(st)) return {st.type(), fs::read_symlink(p).string()};
  if (fs::is_regular_file(st)) return {st.type(), test_files::ReadFile(p)};
  return {st.type(), ""};
}

struct NotRegularCase {
  const char* what;
  std::function<bool(const fs::path& dir)> make;  // false: cannot be made here
  const char* name;                               // saved
  const char* refused;                            // after "cannot save NAME: "
};

// A device, a pipe or a folder is never written to nor replaced, also at
// the end of a link: the save is refused and everything stays as it was.
TEST_F(ConfigFile, ASaveRefusesWhatIsNotARegularFile) {
  const NotRegularCase table[] = {
      {"a device (as root)",
       [](const fs::path& d) { return mknod((d / "FULL").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; }, "FULL",
       "not a regular file (a device)"},
      {"a pipe", [](const fs::path& d) { return mkfifo((d / "PIPE.CFG").c_str(), 0600) == 0; }, "PIPE.CFG",
       "not a regular file (a pipe)"},
      {"a folder", [](const fs::path& d) { return fs::create_directory(d / "DIR.CFG"); }, "DIR.CFG",
       "not a regular file (a directory)"},
      {"a link to a pipe",
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         fs::create_symlink("sub/PIPE", d / "L.CFG");
         return mkfifo((d / "sub" / "PIPE").c_str(), 0600) == 0;
       },
       "L.CFG", "not a regular file (a pipe)"},
      {"links that go round",
       [](const fs::path& d) {
         fs::create_symlink("B.CFG", d / "A.CFG");
         fs::create_symlink("A.CFG", d / "B.CFG");
         return true;
       },
       "A.CFG", "Too many levels of symbolic links"},
  };
  EcoLikeSetUp();
  alarm(30);  // a save that waits for a pipe's reader fails the test
  for (const NotRegularCase& c : table) {
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    if (!c.make(dir_)) {
      ASSERT_NE(geteuid(), 0u) << c.what;
      continue;
    }
    std::vector<std::pair<std::string, Node>> before;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) before.emplace_back(e.path(), Look(e.path()));
    const std::string message = "cannot save " + In(c.name) + ": " + c.refused;
    EXPECT_EQ(SaveRefusal(In(c.name)), message) << c.what;
    EXPECT_EQ(WriteConfiguration(In(c.name)), message) << c.what;
    std::size_t k = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      ASSERT_LT(k, before.size()) << c.what << ": " << e.path();
      EXPECT_EQ(e.path(), before[k].first) << c.what;
      const Node now = Look(e.path());
      EXPECT_EQ(now.type, before[k].second.type) << c.what << ": " << e.path();
      EXPECT_EQ(now.text, before[k].second.text) << c.what << ": " << e.path();
      ++k;
    }
    EXPECT_EQ(k, before.size()) << c.what;
  }
  alarm(0);
}

struct LinkCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> links;  // name, what it holds
  std::string saved;   // the name saved
  std::string target;  // the file written
};

// A link is followed to the file it names at the end of its chain, whether
// that file exists or not; the links stay as they were.
TEST_F(ConfigFile, ASaveWritesTheFileALinkNamesAndKeepsTheLink) {
  EcoLikeSetUp();
  const std::string bytes = [] {
    const Bytes b = ConfigFileBytes(Sim);
    return std::string(b.begin(), b.end());
  }();
  const std::vector<LinkCase> table = {
      {"a link to an old file", {{"L.CFG", "OLD.CFG"}}, "L.CFG", "OLD.CFG"},
      {"a link to nothing yet", {{"L.CFG", "NEW.CFG"}}, "L.CFG", "NEW.CFG"},
      {"a chain through another folder, back out",
       {{"L.CFG", "sub/M.CFG"}, {"sub/M.CFG", "../NEW.CFG"}},
       "L.CFG",
       "NEW.CFG"},
      {"a link in a folder, read in that folder", {{"sub/L.CFG", "OLD.CFG"}}, "sub/L.CFG", "sub/OLD.CFG"},
      {"a link by its full path", {{"L.CFG", "(dir)/sub/NEW.CFG"}}, "L.CFG", "sub/NEW.CFG"},
  };
  for (const LinkCase& c : table) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    WriteText(dir_ / "OLD.CFG", "old");
    WriteText(dir_ / "sub" / "OLD.CFG", "old");
    auto held = [&](const std::string& to) { return to.rfind("(dir)", 0) == 0 ? dir_.string() + to.substr(5) : to; };
    for (const auto& [name, to] : c.links) fs::create_symlink(held(to), dir_ / name);
    EXPECT_EQ(WriteConfiguration(In(c.saved)), "") << c.what;
    EXPECT_EQ(test_files::ReadFile(dir_ / c.target), bytes) << c.what;
    for (const auto& [name, to] : c.links) {
      ASSERT_TRUE(fs::is_symlink(dir_ / name)) << c.what << ": " << name;
      EXPECT_EQ(fs::read_symlink(dir_ / name).string(), held(to)) << c.what;
    }
    // Nothing else was made: no temporary file left in either folder.
    std::set<std::string> made;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) made.insert(e.path().lexically_relative(dir_).string());
    std::set<std::string> want{"OLD.CFG", "sub", "sub/OLD.CFG", c.target};
    for (const auto& l : c.links) want.insert(l.first);
    EXPECT_EQ(made, want) << c.what;
  }
}

// The saved file is the old one in all but its contents: its mode, its
// owner and group (as root), and every other name it has.
TEST_F(ConfigFile, ASaveKeepsTheOldFilesModeOwnerAndOtherNames) {
  EcoLikeSetUp();
  const Bytes bytes = ConfigFileBytes(Sim);
  struct stat st {};

  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                               fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read | fs::perms::group_write}) {
    WriteText(dir_ / "MODE.CFG", "old");
    fs::permissions(dir_ / "MODE.CFG", mode);
    ASSERT_EQ(WriteConfiguration(In("MODE.CFG")), "");
    EXPECT_EQ(ReadBytes(dir_ / "MODE.CFG"), bytes);
    EXPECT_EQ(fs::status(dir_ / "MODE.CFG").permissions(), mode);
  }

  // Two names of one file, a longer and a shorter old one: both names show
  // the new contents, whole, and are still one file.
  for (const std::size_t oldSize : {100u, 9000u}) {
    fs::remove(dir_ / "A.CFG"), fs::remove(dir_ / "B.CFG");
    WriteBytes(dir_ / "A.CFG", Bytes(oldSize, 0x55));
    fs::create_hard_link(dir_ / "A.CFG", dir_ / "B.CFG");
    ASSERT_EQ(stat(In("A.CFG").c_str(), &st), 0);
    const ino_t inode = st.st_ino;
    ASSERT_EQ(WriteConfiguration(In("B.CFG")), "") << oldSize;
    EXPECT_EQ(ReadBytes(dir_ / "A.CFG"), bytes) << oldSize;
    EXPECT_EQ(ReadBytes(dir_ / "B.CFG"), bytes) << oldSize;
    ASSERT_EQ(stat(In("A.CFG").c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(st.st_nlink, 2u);
  }
  // Written in place, it is still never left half written: without the room
  // for the new contents the old ones stay.
  const Bytes old(100, 0x55);
  WriteBytes(dir_ / "A.CFG", old);
  const std::string full = WriteWithFileSizeLimit(In("A.CFG"), 1000);
  EXPECT_NE(full, "(saved)");
  EXPECT_EQ(ReadBytes(dir_ / "A.CFG"), old);
  EXPECT_EQ(ReadBytes(dir_ / "B.CFG"), old);
  EXPECT_EQ(FileNames(dir_), (std::set<std::string>{"A.CFG", "B.CFG", "MODE.CFG"}));

  if (geteuid() != 0) return;  // only root gives files away
  // Another owner's file, saved by root: it stays theirs.
  WriteText(dir_ / "THEIRS.CFG", "old");
  ASSERT_EQ(chown(In("THEIRS.CFG").c_str(), 4321, 4322), 0);
  ASSERT_EQ(WriteConfiguration(In("THEIRS.CFG")), "");
  ASSERT_EQ(stat(In("THEIRS.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  EXPECT_EQ(ReadBytes(dir_ / "THEIRS.CFG"), bytes);
  // A folder whose new files take its own group: the saved file keeps the
  // old file's group all the same.
  fs::create_directory(dir_ / "sgid");
  ASSERT_EQ(chown((dir_ / "sgid").c_str(), 0, 4322), 0);
  ASSERT_EQ(chmod((dir_ / "sgid").c_str(), 02777), 0);
  WriteText(dir_ / "sgid" / "MINE.CFG", "old");
  ASSERT_EQ(chown((dir_ / "sgid" / "MINE.CFG").c_str(), 0, getegid()), 0);
  ASSERT_EQ(WriteConfiguration((dir_ / "sgid" / "MINE.CFG").string()), "");
  ASSERT_EQ(stat((dir_ / "sgid" / "MINE.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, getegid());
  EXPECT_EQ(ReadBytes(dir_ / "sgid" / "MINE.CFG"), bytes);
  // A user who may write another's file but not give a new one away: the
  // file is rewritten in place and stays its owner's.
  fs::create_directory(dir_ / "shared");
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(dir_ / "shared", fs::perms::all);
  WriteText(dir_ / "shared" / "THEIRS.CFG", "old");
  ASSERT_EQ(chown((dir_ / "shared" / "THEIRS.CFG").c_str(), 4321, 4321), 0);
  fs::permissions(dir_ / "shared" / "THEIRS.CFG", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                                      ~fs::perms::others_exec);
  const std::string answer = WriteInChild((dir_ / "shared" / "THEIRS.CFG").string(), [] {
    if (setgroups(0, nullptr) != 0 || setgid(4323) != 0 || setuid(4323) != 0) return std::string("no other user");
    return std::string();
  });
  EXPECT_EQ(answer, "(saved)");
  ASSERT_EQ(stat((dir_ / "shared" / "THEIRS.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4321u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(ReadBytes(dir_ / "shared" / "THEIRS.CFG"), bytes);
  EXPECT_EQ(FileNames(dir_ / "shared"), std::set<std::string>{"THEIRS.CFG"});
}

TEST(ConfigFileName, ASaveForcesTheExtensionCfg) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"RUN1.TXT", "RUN1.CFG"},         {"RUN1", "RUN1.CFG"},
      {"RUN1.CFG", "RUN1.CFG"},         {"SETUP", "SETUP.CFG"},
      {"A.B\\SETUP", "A.B\\SETUP.CFG"}, {"A.B/SETUP", "A.B/SETUP.CFG"},
      {"A.B\\SETUP.X", "A.B\\SETUP.CFG"}, {"RUN.1.TXT", "RUN.1.CFG"},
      {"SETUP.", "SETUP.CFG"},          {"run1.txt", "run1.CFG"},
  };
  for (const auto& [name, saved] : table) EXPECT_EQ(ForceCfgExtension(name), saved) << name;
}

TEST_F(ConfigFile, ALoadTakesOnlyFilesThatBeginWithTheSignature) {
  EcoLikeSetUp();
  CfgFileName = "ECO.CFG";
  const Bytes before = FullImage(Sim);

  FileImage damaged;
  damaged.Integer(kNumDD, 200);
  Bytes wrongMark = damaged.bytes();
  wrongMark[FileAt(kNumDD)] = 4;
  wrongMark[kSignatureBytes - 1] = 0x1B;  // the signature's last byte
  const std::string sig(kSignature.substr(0, kSignatureBytes - 1));
  const std::vector<std::pair<std::string, Bytes>> table = {
      {"text", Bytes{'V', 'E', 'L', 'K', ' ', 'i', 's', ' ', 'n', 'o', 't', ' ', 'a', ' ', 's', 'e', 't', '-', 'u', 'p',
                     '\r', '\n', 'b', 'u', 't', ' ', 'a', ' ', 'n', 'o', 't', 'e', '\r', '\n'}},
      {"empty", Bytes{}},
      {"shorter than the signature", Bytes(sig.begin(), sig.begin() + 9)},
      {"signature without its mark", Bytes(sig.begin(), sig.end())},
      {"wrong mark after the signature", wrongMark},
  };
  for (const auto& [what, bytes] : table) {
    WriteBytes(dir_ / "IN.CFG", bytes);
    EXPECT_EQ(ReadConfiguration(In("IN.CFG")), "") << what;
    EXPECT_TRUE(FullImage(Sim) == before) << what;
  }

  WriteBytes(dir_ / "IN.CFG", damaged.bytes());
  EXPECT_NE(ReadConfiguration(In("IN.CFG")), "");
  EXPECT_TRUE(FullImage(Sim) == before);
  EXPECT_EQ(CfgFileName.str(), "ECO.CFG");
}

// A text holding a control character within its length (a line end, an
// escape, a NUL, DEL) would go raw into the report and the data file: the
// file is refused, naming the field, and nothing of it is taken. Any text
// field counts, a column past the count too; bytes past a text's length and
// code page 437's letters do not.
TEST_F(ConfigFile, ALoadRefusesTextsHoldingControlCharacters) {
  EcoLikeSetUp();
  const Bytes before = FullImage(Sim);
  const std::string refused = "not loaded, damaged configuration file: ";
  const struct {
    const char* what;
    std::function<void(SimCommon&)> change;
    std::function<void(Bytes&)> patch;  // of the file's bytes, after the change
    std::string why;                    // empty: loaded
  } table[] = {
      {"line ends and an escape sequence in the user name",
       [](SimCommon& s) { s.UserName = "ab\r\nc\x1B[2J"; }, {},
       "UserName is 'ab\\r\\nc\\x1B[2J': a text without control characters"},
      {"DEL in the project title", [](SimCommon& s) { s.ProjectTitle = "P\x7F"; }, {},
       "ProjectTitle is 'P\\x7F': a text without control characters"},
      {"NUL and ESC in a column's title",
       [](SimCommon& s) { s.RecordedVars(2).Title = std::string("a\0b\x1B", 4); }, {},
       "RecordedVars(2).Title is 'a\\x00b\\x1B': a text without control characters"},
      {"a tab in the title of a column past the count", [](SimCommon& s) { s.RecordedVars(50).Title = "\t"; }, {},
       "RecordedVars(50).Title is '\\t': a text without control characters"},
      {"code page 437 letters", [](SimCommon& s) { s.UserName = "Jos\x82 M\x81ller"; }, {}, ""},
      {"control bytes past a title's length", [](SimCommon& s) { s.RecordedVars(2).Title = "ab"; },
       [](Bytes& b) { b[FileAt(RecordedVar(2) + recorded_var::kTitle) + 3] = 0x1B; }, ""},
  };
  for (const auto& c : table) {
    SimCommon file = Sim;
    c.change(file);
    Bytes bytes = ConfigFileBytes(file);
    if (c.patch) c.patch(bytes);
    WriteBytes(dir_ / "TEXT.CFG", bytes);
    const CfgRead r = ReadConfigFile(In("TEXT.CFG"));
    ASSERT_EQ(r.status, CfgRead::kOk) << c.what;
    EXPECT_EQ(CheckConfigImage(r.image).value_or(""), c.why) << c.what;
    EXPECT_EQ(ReadConfiguration(In("TEXT.CFG")), c.why.empty() ? "" : refused + c.why) << c.what;
    if (c.why.empty()) {
      EXPECT_TRUE(FullImage(Sim) == Bytes(bytes.begin() + kSignatureBytes, bytes.end())) << c.what;
      ResetCalendar();
      ResetSimCommon();
      EcoLikeSetUp();
    } else {
      EXPECT_TRUE(FullImage(Sim) == before) << c.what;
    }
  }
}

TEST_F(ConfigFile, AFileEndingEarlyFillsOnlyWhatItHolds) {
  EcoLikeSetUp();
  Sim.ProjectTitle = "Kept title";
  for (int i = 1; i <= 100; ++i) Sim.SS(i) = 100 + i;
  Sim.XX(3) = 7;

  // Cut inside block 2, after the user name.
  FileImage cut;
  cut.Word(kDumpEntryCount, 4), cut.Integer(kRunNumber, 3), cut.Word(kNumberOfRuns, 2);
  cut.Str(kUserName, 15, "Anna");
  Bytes file(cut.bytes().begin(), cut.bytes().begin() + FileAt(kUserName + 5));
  WriteBytes(dir_ / "CUT.CFG", file);
  ASSERT_EQ(ReadConfiguration(In("CUT.CFG")), "");
  EXPECT_EQ(Sim.DumpEntryCount, 4);
  EXPECT_EQ(Sim.RunNumber, 3);
  EXPECT_EQ(Sim.NumberOfRuns, 2);
  EXPECT_EQ(Sim.UserName.str(), "Anna");
  EXPECT_EQ(Sim.ProjectTitle.str(), "Kept title");
  EXPECT_TRUE(Sim.EchoInput);
  EXPECT_EQ(Sim.NumDD, 5);

  // Cut inside block 6, after SS(50).
  FileImage half;
  half.Str(kUserName, 15, "Bert");
  half.Integer(kNumDD, 4);  // NumDD
  for (int i = 1; i <= 100; ++i) half.R48(Element(kSS, i), i);
  file.assign(half.bytes().begin(), half.bytes().begin() + FileAt(Element(kSS, 51)));
  WriteBytes(dir_ / "HALF.CFG", file);
  ASSERT_EQ(ReadConfiguration(In("HALF.CFG")), "");
  EXPECT_EQ(Sim.UserName.str(), "Bert");
  EXPECT_EQ(Sim.ProjectTitle.str(), "");
  EXPECT_EQ(Sim.NumDD, 4);
  EXPECT_EQ(Sim.SS(1), 1.0);
  EXPECT_EQ(Sim.SS(50), 50.0);
  EXPECT_EQ(Sim.SS(51), 151.0);
  EXPECT_EQ(Sim.SS(100), 200.0);
  EXPECT_EQ(Sim.XX(3), 7.0);
  EXPECT_EQ(Sim.NumStateEvents, 1);
  EXPECT_EQ(Sim.NumRecorded, 3);
  EXPECT_EQ(Sim.RecordedVars(2).Title.str(), "Plants");
}

TEST(FileMask, MatchesLettersWithoutRegardToCase) {
  const struct {
    const char* mask;
    const char* name;
    bool matches;
  } table[] = {
      {"*.CFG", "eco.cfg", true},    {"*.cfg", "ECO.CFG", true},     {"*.CFG", "Setup.Cfg", true},
      {"E?O.CFG", "eco.cfg", true},  {"ECO.CFG", "eco.cfg", true},   {"*.CFG", "eco.cfg.bak", false},
      {"*.CFG", "ecocfg", false},    {"E?O.CFG", "eo.cfg", false},   {"*.CFG", "eco.txt", false},
  };
  for (const auto& row : table) EXPECT_EQ(MaskMatches(row.mask, row.name), row.matches) << row.mask << " " << row.name;
}

TEST_F(ConfigFile, ThePickerAnswersNamesAndMasks) {
  const PickColors colors{0x17, 0x1E, 0x6F, 0x61};
  WriteText(dir_ / "eco.cfg", "x");
  fs::create_directory(dir_ / "sub");
  {
    ScriptedKeys none;  // answered without a list
    const FilePick existing = PickFile(In("eco.cfg"), 10, 5, 4, colors, 0x07);
    EXPECT_EQ(existing.status, PickStatus::kChosen);
    EXPECT_EQ(existing.name, In("eco.cfg"));
    const FilePick fresh = PickFile(In("NEW.CFG"), 10, 5, 4, colors, 0x07);
    EXPECT_EQ(fresh.status, PickStatus::kNewName);
    EXPECT_EQ(fresh.name, In("NEW.CFG"));
    EXPECT_EQ(PickFile(In("missing/NEW.CFG"), 10, 5, 4, colors, 0x07).status, PickStatus::kNoPath);
    EXPECT_EQ(PickFile(In("sub/*.CFG"), 10, 5, 4, colors, 0x07).status, PickStatus::kNoMatch);
    EXPECT_EQ(none.Asked(), 0);
  }

  // A mask lists the matching files in four columns, under the mask.
  for (const char* n : {"A1.CFG", "a2.cfg", "B3.Cfg", "c4.CFG", "notes.txt", "plain"}) WriteText(dir_ / n, "x");
  const std::string mask = In("*.CFG");
  const std::set<std::string> matching{"A1.CFG", "a2.cfg", "B3.Cfg", "c4.CFG", "eco.cfg"};
  ScriptedKeys keys;
  keys.Then([&] {
    EXPECT_NE(ScreenRow(5).find(" " + mask + " "), std::string::npos) << ScreenRow(5);
    std::vector<int> rows;
    for (const std::string& n : matching) {
      int at = 0;
      for (int r = 6; r <= 24 && at == 0; ++r)
        if (ScreenRow(r).find(n) != std::string::npos) at = r;
      EXPECT_NE(at, 0) << n << " is not listed";
      rows.push_back(at);
    }
    // Five files (and at most two directories before or after them) in four
    // columns take two rows.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows.back(), rows.front() + 1);
    for (int r = 1; r <= 25; ++r) {
      EXPECT_EQ(ScreenRow(r).find("notes.txt"), std::string::npos);
      EXPECT_EQ(ScreenRow(r).find("plain"), std::string::npos);
    }
  });
  keys.Press(keys::kEsc);
  EXPECT_EQ(PickFile(mask, 10, 5, 4, colors, 0x07).name, "");
  EXPECT_EQ(ScreenRow(5), std::string(80, ' '));  // the list is gone

  keys.PressUntil(keys::kRight, [] { return testing::TextInAttr(0x61, 6, 24).find("B3.Cfg") != std::string::npos; })
      .Press(keys::kEnter);
  const FilePick chosen = PickFile(mask, 10, 5, 4, colors, 0x07);
  EXPECT_EQ(chosen.status, PickStatus::kChosen);
  EXPECT_EQ(chosen.name, In("B3.Cfg"));

  // More files than the window holds: the list scrolls to the one chosen,
  // and Enter on a directory lists that directory.
  for (int i = 10; i < 90; ++i) WriteText(dir_ / "sub" / ("F" + std::to_string(i) + ".CFG"), "x");
  auto highlighted = [](const std::string& n) {
    return [n] { return testing::TextInAttr(0x61, 6, 24).find(n) != std::string::npos; };
  };
  keys.PressUntil(keys::kRight, highlighted("sub")).Press(keys::kEnter);
  keys.PressUntil(keys::kDown, highlighted("F8")).PressUntil(keys::kRight, highlighted("F88.CFG")).Press(keys::kEnter);
  const FilePick deep = PickFile(mask, 10, 5, 4, colors, 0x07);
  EXPECT_EQ(deep.status, PickStatus::kChosen);
  EXPECT_EQ(fs::path(deep.name), dir_ / "sub" / "F88.CFG");
  EXPECT_TRUE(keys.Done());
}

TEST_F(ConfigFile, SaveAndLoadThroughTheDialogue) {
  ASSERT_LE(In("SETUP.CFG").size(), 66u) << "the temporary directory's name is too long for the dialogue";
  EcoLikeSetUp();
  CfgFileName = "ECO.CFG";
  Sim.UserName = "Saved";
  const Bytes saved = FullImage(Sim);

  ScriptedKeys keys;
  // Save: the window offers the configuration file's name; a new name is
  // saved with the extension CFG.
  keys.Then([] {
    EXPECT_NE(ScreenRow(5).find(" Save File Name "), std::string::npos) << ScreenRow(5);
    EXPECT_NE(ScreenRow(6).find("ECO.CFG"), std::string::npos) << ScreenRow(6);
  });
  keys.Type(In("SETUP")).Press(keys::kEnter);
  SaveConfiguration();
  EXPECT_EQ(ReadBytes(dir_ / "SETUP.CFG").size(), static_cast<std::size_t>(kFileBytes));
  EXPECT_EQ(CfgFileName.str(), "ECO.CFG");

  // Esc in the window does nothing; an existing file is replaced unasked.
  keys.Press(keys::kEsc);
  SaveConfiguration();
  WriteText(dir_ / "OLD.CFG", "old");
  keys.Type(In("OLD.CFG")).Press(keys::kEnter);
  SaveConfiguration();
  EXPECT_EQ(ReadBytes(dir_ / "OLD.CFG"), ReadBytes(dir_ / "SETUP.CFG"));
  keys.Type(In("RUN1.TXT")).Press(keys::kEnter);
  SaveConfiguration();
  EXPECT_EQ(FileNames(dir_), (std::set<std::string>{"OLD.CFG", "RUN1.CFG", "SETUP.CFG"}));
  fs::remove(dir_ / "OLD.CFG"), fs::remove(dir_ / "RUN1.CFG");

  // Change fields, then load from the list of *.CFG: all comes back.
  Sim.UserName = "Changed";
  Sim.RunNumber = 9;
  Sim.NumDD = 1;
  Sim.SS(1) = -5;
  Sim.StateEvents(1).SetThresholdIndex(4);
  Sim.RecordedVars(2).Title = "Other";
  keys.Type(In("*.CFG")).Press(keys::kEnter);
  keys.PressUntil(keys::kRight, [] { return testing::TextInAttr(0x61, 6, 24).find("SETUP.CFG") != std::string::npos; })
      .Press(keys::kEnter);
  LoadConfiguration();
  EXPECT_TRUE(FullImage(Sim) == saved);
  EXPECT_EQ(CfgFileName.str(), In("SETUP.CFG"));

  // A text file loads nothing, says so on the bottom row, and becomes the
  // name offered next.
  WriteText(dir_ / "NOTES.TXT", "not a set-up\r\n");
  Sim.UserName = "Changed";
  const Bytes changed = FullImage(Sim);
  keys.Type(In("NOTES.TXT")).Press(keys::kEnter);
  keys.Then([&] {
        EXPECT_EQ(ScreenRow(25),
                  ("not loaded: " + In("NOTES.TXT") + " is not a configuration file" + std::string(80, ' ')).substr(0, 80));
      })
      .Press(Key{'x', false});
  LoadConfiguration();
  EXPECT_TRUE(FullImage(Sim) == changed);
  EXPECT_EQ(CfgFileName.str(), In("NOTES.TXT"));

  // A new name, Esc in the window and Esc in the list load nothing.
  keys.Then([&] { EXPECT_NE(ScreenRow(6).find("NOTES.TXT"), std::string::npos) << ScreenRow(6); });
  keys.Type(In("NONE.CFG")).Press(keys::kEnter);
  LoadConfiguration();
  keys.Press(keys::kEsc);
  LoadConfiguration();
  keys.Type(In("*.CFG")).Press(keys::kEnter).Press(keys::kEsc);
  LoadConfiguration();
  EXPECT_TRUE(FullImage(Sim) == changed);
  EXPECT_EQ(CfgFileName.str(), In("NOTES.TXT"));

  // A damaged file is refused with a message on the bottom row.
  FileImage damaged;
  damaged.Integer(kNumDD, 200);
  WriteBytes(dir_ / "BAD.CFG", damaged.bytes());
  keys.Type(In("BAD.CFG")).Press(keys::kEnter);
  keys.Then([] { EXPECT_NE(ScreenRow(25), std::string(80, ' ')); }).Press(Key{'x', false});
  LoadConfiguration();
  EXPECT_TRUE(FullImage(Sim) == changed);
  EXPECT_EQ(ScreenRow(25), std::string(80, ' '));
  EXPECT_TRUE(keys.Done());
}

// ---------------------------------------------------------------------------
// What a load reads, and the set-up it gives checked as a run takes it.

// Only a regular file is read: a directory, a device or a pipe is refused at
// once (a pipe would wait for a writer, a device never end).
TEST_F(ConfigFile, AReadTakesOnlyARegularFile) {
  ASSERT_EQ(mkfifo(In("PIPE.CFG").c_str(), 0600), 0);
  struct Case {
    std::string path, error;
  };
  std::vector<Case> table = {
      {dir_.string(), "not a regular file (a directory)"},
      {In("PIPE.CFG"), "not a regular file (a pipe)"},
      {In("NONE.CFG"), "cannot open: No such file or directory"},
  };
  // A device node (one that gives zeroes) only where one may be made.
  if (mknod(In("ZERO.CFG").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0)
    table.push_back({In("ZERO.CFG"), "not a regular file (a device)"});
  alarm(30);  // a read that waits or never ends fails the test
  for (const auto& c : table) {
    const CfgRead r = ReadConfigFile(c.path);
    EXPECT_EQ(r.status, CfgRead::kCannotRead) << c.path;
    EXPECT_EQ(r.error, c.error) << c.path;
    EXPECT_TRUE(r.image.empty()) << c.path;
    EXPECT_EQ(NotARegularFile(c.path).value_or("regular or none"),
              c.error.rfind("not", 0) == 0 ? c.error : "regular or none")
        << c.path;
  }
  alarm(0);
}

// A file longer than a whole one loads its first 6616 bytes, as one of any
// length did before reads stopped one byte past that.
TEST_F(ConfigFile, AFileLongerThanAWholeOneLoadsItsFirstBytes) {
  FileImage image;
  image.Integer(kRunNumber, 1), image.Word(kNumberOfRuns, 1);
  image.Str(kUserName, 15, "Long");
  Bytes file = image.bytes();
  file.resize(kFileBytes + 100000, 0x5A);
  WriteBytes(dir_ / "LONG.CFG", file);
  const CfgRead r = ReadConfigFile(In("LONG.CFG"));
  ASSERT_EQ(r.status, CfgRead::kOk);
  EXPECT_TRUE(r.image == Bytes(file.begin() + kSignatureBytes, file.begin() + kFileBytes));
  EXPECT_EQ(NotARegularFile(In("LONG.CFG")), std::nullopt);
}

// The Load dialogue says why it reads nothing from a pipe, and keeps the set-up
// and the name it offers.
TEST_F(ConfigFile, TheLoadDialogueRefusesWhatIsNotARegularFile) {
  ASSERT_LE(In("PIPE.CFG").size(), 66u) << "the temporary directory's name is too long for the dialogue";
  ASSERT_EQ(mkfifo(In("PIPE.CFG").c_str(), 0600), 0);
  EcoLikeSetUp();
  CfgFileName = "ECO.CFG";
  const Bytes before = FullImage(Sim);
  const std::string message = "cannot load " + In("PIPE.CFG") + ": not a regular file (a pipe)";
  ScriptedKeys keys;
  keys.Type(In("PIPE.CFG")).Press(keys::kEnter);
  keys.Then([&] {
        EXPECT_EQ(ScreenRow(25), (message + std::string(80, ' ')).substr(0, 80));
      }).Press(Key{'x', false});
  alarm(30);
  LoadConfiguration();
  alarm(0);
  EXPECT_TRUE(keys.Done());
  EXPECT_TRUE(FullImage(Sim) == before);
  EXPECT_EQ(CfgFileName.str(), "ECO.CFG");
  EXPECT_EQ(ScreenRow(25), std::string(80, ' '));
}

struct SetUpCase {
  const char* what;
  std::function<void(SimCommon&)> change;
  std::optional<std::string> refused;  // the line CheckSetup gives
};

// The set-up a run takes: what the run reads must be there, and its steps
// must move time; what it does not read, or cannot stop on, passes. The
// smallest step that moves 2 is 2^-39 (half the spacing of the 6-byte reals
// there, a tie rounding away from 2).
TEST_F(ConfigFile, TheCheckBeforeARunRefusesOnlyWhatTheRunCannotTake) {
  const SetUpCase table[] = {
      {"ECO's own set-up", [](SimCommon&) {}, std::nullopt},
      {"the smallest MaxStep that moves the clock at EndTime", [](SimCommon& s) { s.MaxStep = std::ldexp(1.0, -39); },
       std::nullopt},
      {"a MaxStep just below it", [](SimCommon& s) { s.MaxStep = std::ldexp(1.0 - std::ldexp(1.0, -12), -39); },
       "MaxStep is 1.8185453143e-12: at least 1.9e-12 to move the clock at 2"},
      {"a MinStep below what moves the clock", [](SimCommon& s) { s.MinStep = 1.0E-30; }, std::nullopt},
      {"an EndTime of 1E20, no end", [](SimCommon& s) { s.EndTime = 1.0E20; s.MaxStep = 1; }, std::nullopt},
      {"a clock past EndTime: one step ends the run", [](SimCommon& s) { s.TNOW = 3; s.MaxStep = 1.0E-12; },
       std::nullopt},
      {"a clock at -1E30", [](SimCommon& s) { s.TNOW = -1.0E30; },
       "MaxStep is 0.025: at least 5.8e+17 to move the clock at -1e+30"},
      {"a RecordDelta lost on the way to EndTime", [](SimCommon& s) { s.RecordDelta = 1.0E-13; },
       "RecordDelta is 1e-13: at least 9.1e-13 to move the save time at 1.975"},
      {"RecordDelta 0", [](SimCommon& s) { s.RecordDelta = 0; }, "RecordDelta is 0: more than 0"},
      {"MaxStep -1", [](SimCommon& s) { s.MaxStep = -1; }, "MaxStep is -1: more than 0"},
      {"RunNumber 0", [](SimCommon& s) { s.RunNumber = 0; }, "RunNumber is 0: 1 to 32767"},
      {"NumDD 200 of a damaged image", [](SimCommon& s) { s.NumDD = 200; }, "NumDD is 200: 0 to 100"},
      {"a recorded column counted in", [](SimCommon& s) { s.NumRecorded = 3; },
       "RecordedVars(3).VarIndex is 0: 1 to 100"},
      {"a state event's threshold at index 0",
       [](SimCommon& s) {
         s.StateEvents(1).ThresholdKind = 0;
         s.StateEvents(1).SetThresholdIndex(0);
       },
       "StateEvents(1).ThresholdIndex is 0: 1 to 100"},
      {"a negative tolerance", [](SimCommon& s) { s.StateEvents(1).Tolerance = -0.5; },
       "StateEvents(1).Tolerance is -0.5: 0 or more"},
      // An XX crossing's band is always 1.0E-6; a kind C= is the run's own
      // illegal-variable error; rows past the counts are not read.
      {"a negative tolerance on XX",
       [](SimCommon& s) {
         s.StateEvents(1).VarKind = 2;
         s.StateEvents(1).Tolerance = -0.5;
       },
       std::nullopt},
      {"a state event watching C=(0)",
       [](SimCommon& s) {
         s.StateEvents(1).VarKind = 3;
         s.StateEvents(1).VarIndex = 0;
       },
       std::nullopt},
      {"rows past the counts",
       [](SimCommon& s) {
         s.StateEvents(2).VarKind = 9;
         s.RecordedVars(3).VarKind = 9;
       },
       std::nullopt},
      // Without equations the run reads no state event and no step; without
      // the echo report too, no recorded variable.
      {"no equations",
       [](SimCommon& s) {
         s.NumEquations = 0;
         s.StateEvents(1).VarIndex = 0;
         s.MinStep = 0;
       },
       std::nullopt},
      {"no simulation, no echo",
       [](SimCommon& s) {
         s.RunSimulation = s.EchoInput = false;
         s.NumRecorded = 50;
         s.RecordDelta = 0;
       },
       std::nullopt},
      {"no simulation, but the echo report", [](SimCommon& s) { s.RunSimulation = false, s.NumRecorded = 50; },
       "RecordedVars(3).VarIndex is 0: 1 to 100"},
  };
  for (const SetUpCase& c : table) {
    ResetCalendar();
    ResetSimCommon();
    EcoLikeSetUp();
    Sim.NumRecorded = 2;  // the columns it fills in
    c.change(Sim);
    EXPECT_EQ(CheckSetup(Sim), c.refused) << c.what;
  }
}

}  // namespace
}  // namespace velk
