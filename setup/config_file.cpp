/*
 * Builds, reads, checks and applies configuration files, whose content is a signature and the byte
 * image of a SimCommon. ReadConfigFile yields the image, CheckConfigImage tries it on a copy, and
 * ApplyConfigImage writes it into Sim without a check of its own, so the check has to come first.
 */
#include "setup/config_file.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "executive/block_layout.hpp"

namespace velk {

std::vector<std::uint8_t> ConfigFileBytes(const SimCommon& s) {
  std::vector<std::uint8_t> out(kCfgSignature.begin(), kCfgSignature.end());
  const auto image = FullImage(s);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

CfgRead ReadConfigFile(const std::string& path) {
  CfgRead r;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.error = std::string("cannot open: ") + std::strerror(errno);
    return r;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    r.error = "cannot read the file";
    return r;
  }
  // The size is tested first so that the comparison stays within the bytes read.
  if (bytes.size() < kCfgSignature.size() ||
      std::memcmp(bytes.data(), kCfgSignature.data(), kCfgSignature.size()) != 0) {
    r.status = CfgRead::kNoSignature;
    r.error = "not a configuration file (it does not begin with the signature \"VELK 5.01 Common\")";
    return r;
  }
  r.status = CfgRead::kOk;
  // Bytes past the stored total are dropped. A file with only the signature gives an empty image
  // and still reads as kOk.
  const std::size_t stored = std::min<std::size_t>(bytes.size() - kCfgSignature.size(), kStoredTotal);
  r.image.assign(bytes.begin() + kCfgSignature.size(), bytes.begin() + kCfgSignature.size() + stored);
  return r;
}

std::optional<std::string> CheckConfigImage(const std::vector<std::uint8_t>& image) {
  // The trial starts from Sim because a short image leaves the remaining bytes as they are; the
  // ranges are thus checked on the very set-up that applying would give.
  SimCommon probe = Sim;
  LoadFullImage(probe, image.data(), image.size());
  return CheckImageRanges(probe);
}

void ApplyConfigImage(const std::vector<std::uint8_t>& image) { LoadFullImage(Sim, image.data(), image.size()); }

}  // namespace velk
