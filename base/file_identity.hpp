// What a file name leads to, so that two names can be told to be one file
// however they are written: through symbolic links (dangling ones too), hard
// links, "sub/.." and the like. The report, data and configuration files are
// kept apart by it, and a save is kept off the files a run writes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace velk {

// The name at the end of name's chain of symbolic links: each link is
// replaced by what it holds (a relative one read in the link's own folder)
// until a name that is no link, whether or not it exists. error is 0, or
// ELOOP when the chain goes round (or is longer than the system follows);
// path is then the name reached so far. found tells whether the name at the
// end exists, and st holds what lstat said of it.
struct FollowedName {
  std::string path;
  int error = 0;
  bool found = false;
  struct stat st {};
};
FollowedName FollowLinks(const std::string& name);

// The folder part of a name, with its closing "/" ("" for a bare name): what
// a name in the same folder is put after.
std::string FolderOf(const std::string& name);

// What a name leads to once its links are followed: an existing file by its
// device and inode; a file that writing would create by its folder's device
// and inode and its own name in that folder; a name whose folder cannot be
// looked at by its text; a chain of links that goes round by nothing.
struct FileId {
  enum Kind { kExisting, kToCreate, kUnresolved, kLoop } kind = kUnresolved;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // kToCreate: the name in its folder; kUnresolved: the path
};
FileId IdentifyFile(const std::string& name);

// Whether two names lead to one file. A chain that goes round is the same as
// nothing, not even as itself: opening it fails, so it spoils no other file.
bool SameFile(const FileId& a, const FileId& b);

}  // namespace velk
