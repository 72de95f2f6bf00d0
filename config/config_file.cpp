#include "config/config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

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
    close(fd);
    r.error = KindOf(st.st_mode);
    return r;
  }
  std::vector<std::uint8_t> bytes(kCfgReadLimit);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      r.error = std::string("cannot read the file: ") + std::strerror(errno);
      return r;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(got);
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

std::string ForceCfgExtension(const std::string& name) {
  const auto dot = name.find_last_of('.');
  const auto sep = name.find_last_of("\\/");
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) return name.substr(0, dot + 1) + "CFG";
  return name + ".CFG";
}

std::string WriteConfiguration(const std::string& name) {
  const std::vector<std::uint8_t> bytes = ConfigFileBytes(Sim);
  std::string temp = name + ".XXXXXX";
  std::vector<char> buf(temp.begin(), temp.end());
  buf.push_back('\0');
  const int fd = mkstemp(buf.data());
  if (fd < 0) return "cannot save " + name + ": " + std::strerror(errno);
  temp = buf.data();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      const std::string why = std::strerror(errno);
      close(fd);
      unlink(temp.c_str());
      return "cannot save " + name + ": " + why;
    }
    done += static_cast<std::size_t>(n);
  }
  // The new file keeps the usual permissions of a newly created file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  if (fsync(fd) != 0 || close(fd) != 0 || std::rename(temp.c_str(), name.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    unlink(temp.c_str());
    return "cannot save " + name + ": " + why;
  }
  return "";
}

}  // namespace velk
