// Configuration files: a 17-byte signature followed by the stored bytes of
// SimCommon's eight blocks (6616 bytes in all).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "executive/sim_common.hpp"

namespace velk {

inline constexpr std::string_view kCfgSignature{"VELK 5.01 Common\x1A", 17};
constexpr int kCfgFileBytes = 6616;

// The whole file a save writes for s.
std::vector<std::uint8_t> ConfigFileBytes(const SimCommon& s);

struct CfgRead {
  enum Status { kOk, kCannotRead, kNoSignature } status = kCannotRead;
  std::vector<std::uint8_t> image;  // the bytes after the signature (may be short)
  std::string error;                // why the file cannot be read
};

// Reads a configuration file's signature and block images.
CfgRead ReadConfigFile(const std::string& path);

// Why loading image into the current SimCommon would give a set-up that a
// run cannot take; empty when it can be loaded.
std::optional<std::string> CheckConfigImage(const std::vector<std::uint8_t>& image);

// Replaces the stored bytes of the eight blocks of Sim from image.
void ApplyConfigImage(const std::vector<std::uint8_t>& image);

}  // namespace velk
