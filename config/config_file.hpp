// Configuration files: a 17-byte signature followed by the stored bytes of
// SimCommon's eight blocks (6616 bytes in all).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/version.hpp"
#include "sim/block_layout.hpp"
#include "sim/sim_common.hpp"

namespace velk {

// The signature: its text with the version, then a Ctrl-Z.
inline constexpr std::string_view kCfgSignatureHead = "VELK ";
inline constexpr std::string_view kCfgSignatureTail = " Common";
inline constexpr std::string_view kCfgSignatureEnd = "\x1A";
inline constexpr std::string_view kCfgSignatureText = kJoined<kCfgSignatureHead, kVersion, kCfgSignatureTail>;
inline constexpr std::string_view kCfgSignature = kJoined<kCfgSignatureText, kCfgSignatureEnd>;
static_assert(kCfgSignature.size() == 17);
constexpr int kCfgFileBytes = static_cast<int>(kCfgSignature.size()) + kStoredTotal;
static_assert(kCfgFileBytes == 6616, "the blocks' images and the signature make the 6616-byte file");
// The most a load reads: one byte past a whole file. What follows could never
// be loaded, and a file that never ends (a device) is not read on for ever.
constexpr int kCfgReadLimit = kCfgFileBytes + 1;

// The whole file a save writes for s.
std::vector<std::uint8_t> ConfigFileBytes(const SimCommon& s);

struct CfgRead {
  enum Status { kOk, kCannotRead, kNoSignature } status = kCannotRead;
  std::vector<std::uint8_t> image;  // the bytes after the signature (may be short)
  std::string error;                // why the file cannot be read
  std::size_t bytes = 0;            // the bytes read, the signature's among them
};

// Reads a configuration file's signature and block images: at most
// kCfgReadLimit bytes, and only from a regular file. A file that a run of
// this program has open (its report or data file, under any name) keeps its
// lock: the descriptor of the read is closed with the run's (CloseKeepingLocks).
CfgRead ReadConfigFile(const std::string& path);

// What a load of a file that ends before the whole set-up (a copy cut short)
// says, so that a run on the set-up's other values is not taken for a run of
// the file ("ECO.CFG holds 17 of 6616 bytes; the rest of the set-up keeps its
// values"); nothing for a whole file, or one that was not read.
std::optional<std::string> ShortFileNote(const CfgRead& r, const std::string& name);

// Why path, when it names something, is not a regular file that a load may
// read ("not a regular file (a directory)"); empty for a regular file or a
// name that names nothing.
std::optional<std::string> NotARegularFile(const std::string& path);

// Why loading image into the current SimCommon would give a damaged set-up
// (counts, kinds, indices or string lengths out of range, a control character
// in a text); empty when it can be loaded.
std::optional<std::string> CheckConfigImage(const std::vector<std::uint8_t>& image);

// Replaces the stored bytes of the eight blocks of Sim from image.
void ApplyConfigImage(const std::vector<std::uint8_t>& image);

// The name a save writes: the extension CFG replaces any other, or is added.
std::string ForceCfgExtension(const std::string& name);
// Why a save to name is refused before anything is written: the name leads,
// through its links, to something that is not a regular file (a device, a
// pipe, a folder), its links go round, or the file is locked by another
// process (a run writing it, through this name or any other: a link, a hard
// link), which is named. Empty when the save may go ahead; a name that names
// nothing is created.
std::optional<std::string> SaveRefusal(const std::string& name);
// Writes the configuration file of the current set-up. A symbolic link is
// followed to the file it names, and the link stays. An old file keeps its
// mode, owner and group: it is replaced only once the new one is complete,
// or, when it has other names (hard links), rewritten where it is. The old
// file is locked while it is saved, so that no run takes it meanwhile. A
// signal noted before the new file takes the old one's place (gPendingSignal)
// leaves the old file as it was and no temporary behind. Empty on success,
// else why it was refused (SaveRefusal) or failed.
std::string WriteConfiguration(const std::string& name);

}  // namespace velk
