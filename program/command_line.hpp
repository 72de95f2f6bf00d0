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

// The ways the program is started, which the options go with.
enum OptionMode : unsigned {
  kMenuMode = 1,   // the runs set up in the menu
  kBatchMode = 2,  // --batch
  kSaveMode = 4,   // --save
  kAloneMode = 8,  // the option alone on the command line
};

enum class OptionId { Batch, Save, Set, Run, Results, Quiet, NoProgress, Report, Data, Seed, Budget, Fields, Help, Version };

// One option of the command line: the parser takes the options of this
// table and no others, and --help's usage lines and list are made from it.
struct CommandOption {
  OptionId id;
  const char* name;               // "--report"
  const char* alias = nullptr;    // another spelling ("-h"), or none
  const char* value = nullptr;    // the value's placeholder ("FILE"), or none
  bool repeatable = false;        // may be given more than once
  unsigned modes = 0;             // the OptionModes it goes with
  unsigned leads = 0;             // the mode whose usage line begins with it
  std::string help;               // the list's text, its lines parted by '\n'
};

// The options of a model program; the help texts name the model's defaults.
std::vector<CommandOption> CommandOptions(const ModelDefinition& m);

// The --help text: the usage lines, the options' list and the exit
// statuses.
std::string HelpText(const ModelDefinition& m);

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
