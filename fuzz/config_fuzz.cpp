// Fuzz target: the bytes are a configuration file's content. They go through
// what a load does — the signature test and block reading of ReadConfigFile,
// the range checks of CheckConfigImage and, when accepted, ApplyConfigImage
// into Sim and the check of the whole set-up — and a save of what was loaded
// must load back to the same bytes.
#include <stdlib.h>  // mkstemp
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "program/reset.hpp"
#include "config/config_file.hpp"
#include "fuzz_common.hpp"
#include "sim/sim_common.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One scratch file for the whole process, rewritten for every input.
const std::string& ScratchFile() {
  static const std::string path = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velk_config_fuzz_XXXXXX").string();
    const int fd = mkstemp(tmpl.data());
    if (fd < 0) {
      std::perror("config_fuzz: cannot make a scratch file");
      std::abort();
    }
    close(fd);
    std::atexit([] { std::remove(ScratchFile().c_str()); });
    return tmpl;
  }();
  return path;
}

void WriteScratch(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(ScratchFile().c_str(), "wb");
  if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror("config_fuzz: cannot write the scratch file");
    std::abort();
  }
}

Bytes StoredImage(const Bytes& file) { return Bytes(file.begin() + velk::kCfgSignature.size(), file.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velk::fuzz::StartFromBatchDefaults();
  WriteScratch(data, size);
  const velk::CfgRead r = velk::ReadConfigFile(ScratchFile());
  if (r.status != velk::CfgRead::kOk) return 0;
  if (velk::CheckConfigImage(r.image)) return 0;  // refused with a reason
  velk::ApplyConfigImage(r.image);
  velk::fuzz::CheckWholeSetup(velk::Sim);

  // Saving what was loaded and loading that save into a fresh set-up gives
  // the same file again.
  const Bytes saved = velk::ConfigFileBytes(velk::Sim);
  velk::fuzz::StartFromBatchDefaults();
  const Bytes image = StoredImage(saved);
  if (velk::CheckConfigImage(image)) {
    std::fprintf(stderr, "config_fuzz: a saved set-up is refused when loaded again\n");
    std::abort();
  }
  velk::ApplyConfigImage(image);
  if (velk::ConfigFileBytes(velk::Sim) != saved) {
    std::fprintf(stderr, "config_fuzz: a saved set-up loads back differently\n");
    std::abort();
  }
  velk::ResetAll();
  return 0;
}
