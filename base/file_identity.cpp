#include "base/file_identity.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace velk {

namespace {

// As many links as the system itself follows in one name before it gives
// up with ELOOP.
constexpr int kMostLinks = 40;

// What the link at path holds; false when it cannot be read.
bool ReadLink(const std::string& path, std::string& target) {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buf.size()) {
      target.assign(buf.data(), static_cast<std::size_t>(n));
      return true;
    }
    buf.resize(buf.size() * 2);  // perhaps cut: read again with more room
  }
}

}  // namespace

std::string FolderOf(const std::string& name) {
  const auto slash = name.find_last_of('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

FollowedName FollowLinks(const std::string& name) {
  FollowedName f{name, 0};
  for (int links = 0;; ++links) {
    struct stat& st = f.st;
    f.found = lstat(f.path.c_str(), &st) == 0;
    if (!f.found) {
      // A folder on the way that loops; any other failure leaves a name that
      // writing would create, or fail to.
      if (errno == ELOOP) f.error = ELOOP;
      return f;
    }
    if (!S_ISLNK(st.st_mode)) return f;
    if (links == kMostLinks) {
      f.error = ELOOP;
      return f;
    }
    std::string target;
    if (!ReadLink(f.path, target) || target.empty()) {
      // A link that cannot be read is what the name leads to.
      return f;
    }
    f.path = target.front() == '/' ? target : FolderOf(f.path) + target;
  }
}

FileId IdentifyFile(const std::string& name) {
  FileId id;
  const FollowedName f = FollowLinks(name);
  if (f.error != 0) {
    id.kind = FileId::kLoop;
    return id;
  }
  // The end of the chain was looked at already.
  if (f.found) {
    id.kind = FileId::kExisting;
    id.device = f.st.st_dev;
    id.inode = f.st.st_ino;
    return id;
  }
  struct stat st {};
  const std::string folder = FolderOf(f.path);
  if (stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    id.kind = FileId::kToCreate;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.name = f.path.substr(folder.size());
    return id;
  }
  // A folder that cannot be looked at cannot take the file either: creating
  // it fails. Two such names are one when they read alike.
  id.kind = FileId::kUnresolved;
  id.name = f.path;
  return id;
}

bool SameFile(const FileId& a, const FileId& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case FileId::kExisting: return a.device == b.device && a.inode == b.inode;
    case FileId::kToCreate: return a.device == b.device && a.inode == b.inode && a.name == b.name;
    case FileId::kUnresolved: return a.name == b.name;
    case FileId::kLoop: return false;
  }
  return false;
}

}  // namespace velk
