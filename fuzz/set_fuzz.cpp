// Fuzz target: the bytes are --set arguments, one a line. Each goes through
// ParseOverride; accepted ones are applied in order as the program does, the
// set-up is checked, and the --fields listing of the result is made.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "program/reset.hpp"
#include "config/overrides.hpp"
#include "fuzz_common.hpp"
#include "sim/sim_common.hpp"

namespace {

// The lines of the input; a command-line argument ends at its first NUL.
std::vector<std::string> Arguments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] == '\n')
      args.emplace_back();
    else
      args.back().push_back(static_cast<char>(data[k]));
  }
  for (std::string& a : args)
    if (const auto nul = a.find('\0'); nul != std::string::npos) a.erase(nul);
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velk::fuzz::StartFromBatchDefaults();
  std::vector<velk::Override> accepted;
  for (const std::string& arg : Arguments(data, size)) {
    velk::Override ov;
    if (const auto why = velk::ParseOverride(arg, ov, "set_fuzz")) {
      // A refusal names what was wrong and is never empty.
      if (why->empty()) {
        std::fprintf(stderr, "set_fuzz: a refusal without a message\n");
        std::abort();
      }
      continue;
    }
    if (!ov.apply) {
      std::fprintf(stderr, "set_fuzz: an accepted override with nothing to apply\n");
      std::abort();
    }
    accepted.push_back(std::move(ov));
  }
  velk::ApplyOverrides(accepted);
  velk::fuzz::CheckWholeSetup(velk::Sim);
  for (const std::string& line : velk::FieldListing())
    if (line.empty()) std::abort();
  velk::ResetAll();
  return 0;
}
