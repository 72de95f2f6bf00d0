// The command line of a model program: its options, their parsing and the
// usage text, and the file names it gives, held as the program holds names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/random.hpp"
#include "config/overrides.hpp"
#include "program/model_definition.hpp"

namespace velk {

struct Options {
  bool batch = false;
  std::optional<std::string> cfgFile;
  std::optional<std::string> reportFile;
  std::optional<std::string> dataFile;
  std::vector<Override> overrides;
  std::optional<std::string> saveFile;
  bool quiet = false;
  bool progress = true;  // --no-progress: no progress line
  bool listFields = false;
  std::uint64_t seed = kDefaultSeed;
  int onlyRun = 0;  // --run R: run R alone
  std::optional<std::string> resultsFile;
  std::optional<std::uint32_t> budget;  // --budget MIB, in bytes
};

// The memory budget the runs take: --budget when given, else the model's;
// a line on standard error and nothing when the model's is out of range.
std::optional<std::uint32_t> MemoryBudgetOf(const Options& o, const ModelDefinition& m);

// Parses the command line into o; an exit status when the program must stop
// here (after --help or --version, or a usage error said on standard error).
std::optional<int> ParseCommandLine(int argc, char** argv, const ModelDefinition& m, Options& o);

// The report and data files' names: as given on disk (UTF-8) and as held
// (code page 437, one byte a character).
struct RunFileNames {
  std::string report, data;
  std::string heldReport, heldData;
  std::string results;  // --results, as given; empty without it
};

// The names the options give, checked: each name one that the program can
// hold, and the report, data and configuration files three files. A line on
// standard error and nothing when one is refused.
std::optional<RunFileNames> CheckFileNames(const Options& o, const ModelDefinition& m);

}  // namespace velk
