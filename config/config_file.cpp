#include "config/config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_identity.hpp"
#include "base/interrupt.hpp"
#include "base/text_file.hpp"
#include "config/setup_check.hpp"
#include "sim/block_layout.hpp"

namespace velk {

std::vector<std::uint8_t> ConfigFileBytes(const SimCommon& s) {
  std::vector<std::uint8_t> out(kCfgSignature.begin(), kCfgSignature.end());
  const auto image = FullImage(s);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "not a regular file (a directory)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
  if (S_ISFIFO(mode)) return "not a regular file (a pipe)";
  if (S_ISSOCK(mode)) return "not a regular file (a socket)";
  return "not a regular file";
}

}  // namespace

std::optional<std::string> NotARegularFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::nullopt;
  return KindOf(st.st_mode);
}

CfgRead ReadConfigFile(const std::string& path) {
  CfgRead r;
  // Only a regular file is opened: opening a pipe would wait for a writer.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    r.error = std::string("cannot open: ") + std::strerror(errno);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.error = KindOf(st.st_mode);
    return r;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    r.error = std::string("cannot open: ") + std::strerror(errno);
    return r;
  }
  // The name may have been given to something else since it was looked at.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    CloseKeepingLocks(fd);
    r.error = KindOf(st.st_mode);
    return r;
  }
  std::vector<std::uint8_t> bytes(kCfgReadLimit);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      CloseKeepingLocks(fd);
      r.error = std::string("cannot read the file: ") + std::strerror(errno);
      return r;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  CloseKeepingLocks(fd);
  bytes.resize(got);
  r.bytes = got;
  if (bytes.size() < kCfgSignature.size() ||
      std::memcmp(bytes.data(), kCfgSignature.data(), kCfgSignature.size()) != 0) {
    r.status = CfgRead::kNoSignature;
    r.error = "not a configuration file (it does not begin with the signature \"" + std::string(kCfgSignatureText) +
              "\")";
    return r;
  }
  r.status = CfgRead::kOk;
  const std::size_t stored = std::min<std::size_t>(bytes.size() - kCfgSignature.size(), kStoredTotal);
  r.image.assign(bytes.begin() + kCfgSignature.size(), bytes.begin() + kCfgSignature.size() + stored);
  return r;
}

std::optional<std::string> CheckConfigImage(const std::vector<std::uint8_t>& image) {
  SimCommon probe = Sim;
  LoadFullImage(probe, image.data(), image.size());
  if (auto bad = CheckImageRanges(probe)) return bad;
  return CheckTexts(probe);
}

void ApplyConfigImage(const std::vector<std::uint8_t>& image) { LoadFullImage(Sim, image.data(), image.size()); }

std::optional<std::string> ShortFileNote(const CfgRead& r, const std::string& name) {
  if (r.status != CfgRead::kOk || r.bytes >= static_cast<std::size_t>(kCfgFileBytes)) return std::nullopt;
  return name + " holds " + std::to_string(r.bytes) + " of " + std::to_string(kCfgFileBytes) +
         " bytes; the rest of the set-up keeps its values";
}

std::string ForceCfgExtension(const std::string& name) {
  const auto dot = name.find_last_of('.');
  const auto sep = name.find_last_of("\\/");
  // Only a dot in the last path component starts an extension: "a.b.txt" becomes "a.b.CFG", but
  // "run.1/model" becomes "run.1/model.CFG".
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) return name.substr(0, dot + 1) + "CFG";
  return name + ".CFG";
}

namespace {

// Where a save of name writes: the file at the end of its links, what stands
// there now, and why nothing may be written there, when that is so.
struct SaveTarget {
  std::string path;
  bool exists = false;
  struct stat old {};
  std::optional<std::string> refused;
  int held = -1;  // a descriptor of the old file, locked for the save when it could be
};

std::string Failed(const std::string& name, int error) { return "cannot save " + name + ": " + std::strerror(error); }

// Lets go of what LookAtTarget took.
void LetGo(SaveTarget& t) {
  CloseKeepingLocks(t.held);
  t.held = -1;
}

// A file that another process holds locked (a run writing it as its report
// or data file, under whatever name) is no file to save over: the run would
// go on writing into a file that no name leads to any more, or into the
// middle of the set-up. The lock is taken for the save itself, so that no
// run takes the file while it is being saved; a file this program may not
// write to is only looked at.
void HoldOff(const std::string& name, SaveTarget& t) {
  constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  bool writable = true;
  t.held = open(t.path.c_str(), O_WRONLY | kFlags);
  if (t.held < 0) {
    writable = false;
    t.held = open(t.path.c_str(), O_RDONLY | kFlags);
  }
  if (t.held < 0) return;  // the save meets the same failure and names it
  struct stat now {};
  if (fstat(t.held, &now) != 0 || now.st_dev != t.old.st_dev || now.st_ino != t.old.st_ino) {
    LetGo(t);
    t.refused = Failed(name, EAGAIN);  // something else took the name meanwhile
    return;
  }
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  for (int tries = 0; tries < 10; ++tries) {
    if (writable && fcntl(t.held, F_SETLK, &lock) == 0) return;
    // A file system without locks has no holder to name.
    if (writable && errno != EACCES && errno != EAGAIN) return;
    struct flock holder = lock;
    if (fcntl(t.held, F_GETLK, &holder) != 0) return;
    if (holder.l_type == F_UNLCK) {
      if (!writable) return;
      continue;  // let go in between
    }
    LetGo(t);
    t.refused = "cannot save " + name + ": it is in use: " +
                (holder.l_pid > 0 ? "process " + std::to_string(holder.l_pid) : std::string("another process")) +
                " holds its lock";
    return;
  }
}

SaveTarget LookAtTarget(const std::string& name) {
  SaveTarget t;
  const FollowedName f = FollowLinks(name);
  t.path = f.path;
  // Links that go round lead to no file at all.
  if (f.error != 0) {
    t.refused = Failed(name, f.error);
    return t;
  }
  t.exists = lstat(t.path.c_str(), &t.old) == 0;
  // A device, a pipe or a folder is no configuration file: writing to it, or
  // putting a file in its place, would spoil what it is.
  if (t.exists && !S_ISREG(t.old.st_mode)) t.refused = "cannot save " + name + ": " + KindOf(t.old.st_mode);
  if (t.exists && !t.refused) HoldOff(name, t);
  return t;
}


// Writes all of bytes at the file's start; 0, or the error number.
int WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// A file with more names than one is rewritten where it is, so that every
// name keeps it. The room for the new contents is taken first: a disk that
// is full refuses it before a byte of the old file is overwritten.
std::string RewriteInPlace(const std::string& name, const SaveTarget& t, const std::vector<std::uint8_t>& bytes) {
  const int fd = open(t.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return Failed(name, errno);
  struct stat now {};
  if (fstat(fd, &now) != 0 || now.st_dev != t.old.st_dev || now.st_ino != t.old.st_ino) {
    close(fd);
    return Failed(name, EAGAIN);  // something else took the name meanwhile
  }
  const off_t size = static_cast<off_t>(bytes.size());
  int error = posix_fallocate(fd, 0, size);
  // A file system that cannot reserve room is written all the same.
  if (error == EOPNOTSUPP || error == EINVAL) error = 0;
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0 && ftruncate(fd, size) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error == 0 ? "" : Failed(name, error);
}

// Any other file is replaced only once the new one is complete: the bytes
// go to a new file beside it, which then takes its name. The new file gets
// the old one's owner, group and mode, or those of a newly created file; an
// old file whose owner or group a new one cannot be given is rewritten in
// place instead. The temporary name is short, so that a long name the
// folder takes is saved.
std::string ReplaceWhole(const std::string& name, const SaveTarget& t, const std::vector<std::uint8_t>& bytes) {
  std::string temp = FolderOf(t.path) + ".cfgXXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return Failed(name, errno);
  // The new file's group comes from the folder when the folder says so
  // (set-group-id), so it is compared with the old file's, not assumed.
  struct stat made {};
  if (t.exists && (fstat(fd, &made) != 0 || made.st_uid != t.old.st_uid || made.st_gid != t.old.st_gid) &&
      fchown(fd, t.old.st_uid, t.old.st_gid) != 0) {
    close(fd);
    unlink(temp.c_str());
    return RewriteInPlace(name, t, bytes);
  }
  int error = WriteAll(fd, bytes);
  if (error == 0) {
    mode_t mode = t.old.st_mode & 07777;  // after the owner: a change of owner clears the set-id bits
    if (!t.exists) {
      const mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) error = errno;
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  // A signal noted meanwhile ends the program: the old file stays as it
  // was, and the new one goes with the temporary name.
  if (error == 0 && gPendingSignal != 0) error = EINTR;
  if (error == 0 && std::rename(temp.c_str(), t.path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp.c_str());
    return Failed(name, error);
  }
  return "";
}

}  // namespace

std::optional<std::string> SaveRefusal(const std::string& name) {
  SaveTarget t = LookAtTarget(name);
  LetGo(t);
  return t.refused;
}

std::string WriteConfiguration(const std::string& name) {
  SaveTarget t = LookAtTarget(name);
  if (t.refused) return *t.refused;
  const std::vector<std::uint8_t> bytes = ConfigFileBytes(Sim);
  const std::string failed =
      t.exists && t.old.st_nlink > 1 ? RewriteInPlace(name, t, bytes) : ReplaceWhole(name, t, bytes);
  LetGo(t);
  return failed;
}

}  // namespace velk
