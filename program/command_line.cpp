#include "program/command_line.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "base/cp437.hpp"
#include "base/runtime_error.hpp"
#include "base/file_identity.hpp"
#include "base/version.hpp"
#include "sim/run_files.hpp"

namespace velk {

namespace {

// The report, data and configuration files must be three files: writing one
// would otherwise spoil another, or the set-up that is read.
bool DistinctFiles(const std::vector<std::pair<const char*, std::string>>& files, const ModelDefinition& m) {
  std::vector<FileId> ids;
  for (const auto& f : files) ids.push_back(IdentifyFile(f.second));
  for (std::size_t i = 0; i < files.size(); ++i)
    for (std::size_t j = i + 1; j < files.size(); ++j)
      if (SameFile(ids[i], ids[j])) {
        std::fprintf(stderr, "%s: the %s file '%s' and the %s file '%s' are the same file\n", m.programName,
                     files[i].first, Printable(files[i].second).c_str(), files[j].first,
                     Printable(files[j].second).c_str());
        return false;
      }
  return true;
}

// --budget takes whole MiB: from 1 up to the largest budget an address
// text can show.
constexpr unsigned kMinBudgetMiB = 1;
constexpr unsigned kMaxBudgetMiB = kMaxMemoryBudget >> 20;

// A budget's size as the usage text gives it.
std::string BudgetText(std::uint32_t bytes) {
  return bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

// The usage lines: one for each way of starting the program, its leading
// option first and then every option that goes with it, in the table's
// order; then the options that stand alone.
std::string UsageLines(const std::vector<CommandOption>& options, const ModelDefinition& m) {
  constexpr std::size_t kWidth = 79;
  const std::string program = m.programName;
  std::string out;
  auto word = [](const CommandOption& o) { return std::string(o.name) + (o.value ? std::string(" ") + o.value : ""); };
  for (const unsigned mode : {unsigned{kMenuMode}, unsigned{kBatchMode}, unsigned{kSaveMode}}) {
    std::string line = (out.empty() ? "Usage: " : "       ") + program;
    std::size_t indent = line.size() + 1;
    for (const CommandOption& o : options)
      if (o.leads == mode) {
        indent = line.size() + 1 + std::string(o.name).size() + 1;
        line += " " + word(o);
        // A saved set-up starts from the configuration file, as a batch run's does.
        if (mode == kSaveMode) line += " [FILE]";
      }
    for (const CommandOption& o : options) {
      if (!(o.modes & mode) || o.leads == mode) continue;
      const std::string w = "[" + word(o) + "]" + (o.repeatable ? "..." : "");
      if (line.size() + 1 + w.size() > kWidth) {
        out += line + "\n";
        line = std::string(indent - 1, ' ');
      }
      line += " " + w;
    }
    out += line + "\n";
  }
  std::string alone = "       " + program;
  const char* bar = " ";
  for (const CommandOption& o : options)
    if (o.modes & kAloneMode) alone += std::exchange(bar, " | ") + word(o);
  return out + alone + "\n";
}

// The list of the options: each with its value and its text.
std::string OptionList(const std::vector<CommandOption>& options) {
  constexpr std::size_t kTextColumn = 21;
  std::string out;
  for (const CommandOption& o : options) {
    std::string head = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "");
    if (o.alias) head += std::string(", ") + o.alias;
    head.resize(std::max(head.size() + 1, kTextColumn), ' ');
    std::size_t at = 0;
    for (std::string first = head;; first = std::string(kTextColumn, ' ')) {
      const std::size_t end = o.help.find('\n', at);
      out += first + o.help.substr(at, end - at) + "\n";
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  return out;
}

int StandsAlone(const std::string& option, const ModelDefinition& m) {
  std::fprintf(stderr, "%s: %s takes no other arguments\n", m.programName, option.c_str());
  return kExitUsage;
}

// An option's value as a whole number in decimal digits alone (no sign, no
// blanks) from low to high; nothing, with a line on standard error saying
// what the option needs, when it is not one.
template <typename T>
std::optional<T> WholeNumber(const std::string& n, T low, T high, const char* option, const char* what,
                             const ModelDefinition& m) {
  T x{};
  const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), x);
  if (!n.empty() && n[0] != '-' && ec == std::errc{} && end == n.data() + n.size() && x >= low && x <= high) return x;
  std::fprintf(stderr, "%s: %s needs %s from %s to %s%s%s%s\n", m.programName, option, what,
               std::to_string(low).c_str(), std::to_string(high).c_str(), n.empty() ? "" : ", not '",
               Printable(n).c_str(), n.empty() ? "" : "'");
  return std::nullopt;
}

}  // namespace

std::vector<CommandOption> CommandOptions(const ModelDefinition& m) {
  using O = OptionId;
  constexpr unsigned kRuns = kMenuMode | kBatchMode, kSetUp = kBatchMode | kSaveMode, kAll = kRuns | kSaveMode;
  const std::string seed = std::to_string(kDefaultSeed), budget = std::to_string(kMinBudgetMiB) + " to " +
                                                                   std::to_string(kMaxBudgetMiB);
  return {
      {O::Batch, "--batch", nullptr, "[FILE]", false, kBatchMode, kBatchMode,
       "run without the screen; FILE is a configuration file\n"
       "loaded into the first run (NAME finds NAME.CFG), and\n"
       "may stand anywhere among the options"},
      {O::Save, "--save", nullptr, "NEW.CFG", false, kSaveMode, kSaveMode,
       "write the set-up that --batch would run (FILE, then\n"
       "the --set values) as a configuration file; no run"},
      {O::Set, "--set", nullptr, "NAME=VALUE", true, kSetUp, 0,
       "with --batch or --save: set a set-up field for every\n"
       "run, after FILE is loaded (repeatable; see --fields)"},
      {O::Run, "--run", nullptr, "R", false, kBatchMode, 0,
       "with --batch: make run R alone, as the R-th run of\n"
       "the set-up makes it (its number, streams and reports)"},
      {O::Results, "--results", nullptr, "FILE", false, kBatchMode, 0,
       "with --batch: write CSV rows for scripts at each run's\n"
       "end (its statistics, its recorded columns' values)"},
      {O::Quiet, "--quiet", nullptr, nullptr, false, kSetUp, 0, "with --batch: no console lines"},
      {O::NoProgress, "--no-progress", nullptr, nullptr, false, kSetUp, 0,
       "with --batch: no progress line (shown on a terminal's\n"
       "standard error when the console lines go elsewhere)"},
      {O::Report, "--report", nullptr, "FILE", false, kRuns, 0,
       std::string("name of the report file (default ") + m.reportFileName + ")"},
      {O::Data, "--data", nullptr, "FILE", false, kRuns, 0,
       std::string("name of the recorded-data file (default ") + m.dataFileName + ")"},
      {O::Seed, "--seed", nullptr, "N", false, kAll, 0,
       "seed of the random numbers (0 to 2^64-1, default " + seed + ")"},
      {O::Budget, "--budget", nullptr, "MIB", false, kAll, 0,
       "the calendar's memory budget in MiB (" + budget + ", default\n" + BudgetText(m.memoryBudget) +
           "); the free-memory figures count down from it"},
      {O::Fields, "--fields", nullptr, nullptr, false, kAloneMode, 0,
       "list the fields --set accepts, with their defaults"},
      {O::Help, "--help", "-h", nullptr, false, kAloneMode, 0, "show this text"},
      {O::Version, "--version", nullptr, nullptr, false, kAloneMode, 0, "show the program's name and VELK's version"},
  };
}

std::string HelpText(const ModelDefinition& m) {
  const std::vector<CommandOption> options = CommandOptions(m);
  return UsageLines(options, m) + m.title + "\n" + "Without --batch the run is set up in the full-screen menu.\n" +
         OptionList(options) +
         "Exit status: 0 after an orderly end, 1 after a processor error or a\n"
         "run-time error, 2 for a usage error, a refused input file or a report or\n"
         "data file that another run is writing.\n";
}

namespace {

void Usage(std::FILE* to, const ModelDefinition& m) { std::fputs(HelpText(m).c_str(), to); }

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, const ModelDefinition& m, Options& o) {
  const std::vector<CommandOption> options = CommandOptions(m);
  std::vector<const CommandOption*> given;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option's value is the next word, unless that is an option itself
    // (`--report --data d` lacks the report's name; it does not name the
    // report "--data").
    const bool valueFollows = i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0;
    auto value = [&](const char* what) -> std::optional<std::string> {
      if (!valueFollows) {
        std::fprintf(stderr, "%s: %s needs a file name\n", m.programName, what);
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    const CommandOption* option = nullptr;
    for (const CommandOption& c : options)
      if (a == c.name || (c.alias != nullptr && a == c.alias)) option = &c;
    if (option == nullptr) {
      // The configuration file may stand anywhere among the options.
      if (!a.empty() && a[0] != '-' && !o.cfgFile) {
        o.cfgFile = a;
        continue;
      }
      std::fprintf(stderr, "%s: unknown argument '%s'\n", m.programName, Printable(a).c_str());
      Usage(stderr, m);
      return kExitUsage;
    }
    // --help, --version and --fields answer alone: words beside them would
    // be ignored.
    if ((option->modes & kAloneMode) && argc != 2) return StandsAlone(a, m);
    given.push_back(option);
    switch (option->id) {
      case OptionId::Help: Usage(stdout, m); return kExitOk;
      case OptionId::Version:
        std::printf("%s (VELK %.*s)\n", m.programName, static_cast<int>(kVersion.size()), kVersion.data());
        return kExitOk;
      case OptionId::Fields: o.listFields = true; break;
      case OptionId::Batch:
        o.batch = true;
        if (!o.cfgFile && valueFollows) o.cfgFile = argv[++i];
        break;
      case OptionId::Save:
        if (!(o.saveFile = value("--save"))) return kExitUsage;
        break;
      case OptionId::Quiet: o.quiet = true; break;
      case OptionId::NoProgress: o.progress = false; break;
      case OptionId::Set: {
        if (!valueFollows) {
          std::fprintf(stderr, "%s: --set needs NAME=VALUE\n", m.programName);
          return kExitUsage;
        }
        Override ov;
        if (auto why = ParseOverride(argv[++i], ov, m.programName)) {
          std::fprintf(stderr, "%s: %s\n", m.programName, why->c_str());
          return kExitUsage;
        }
        o.overrides.push_back(std::move(ov));
        break;
      }
      case OptionId::Report:
        if (!(o.reportFile = value("--report"))) return kExitUsage;
        break;
      case OptionId::Data:
        if (!(o.dataFile = value("--data"))) return kExitUsage;
        break;
      case OptionId::Results:
        if (!(o.resultsFile = value("--results"))) return kExitUsage;
        break;
      case OptionId::Run: {
        const auto run = WholeNumber<int>(valueFollows ? argv[++i] : "", 1, INT16_MAX, "--run", "a run number", m);
        if (!run) return kExitUsage;
        o.onlyRun = *run;
        break;
      }
      case OptionId::Budget: {
        const auto mib = WholeNumber<unsigned>(valueFollows ? argv[++i] : "", kMinBudgetMiB, kMaxBudgetMiB, "--budget",
                                               "a whole number of MiB", m);
        if (!mib) return kExitUsage;
        o.budget = static_cast<std::uint32_t>(*mib) << 20;
        break;
      }
      case OptionId::Seed: {
        const auto seed = WholeNumber<std::uint64_t>(valueFollows ? argv[++i] : "", 0, UINT64_MAX, "--seed",
                                                     "a whole number", m);
        if (!seed) return kExitUsage;
        o.seed = *seed;
        break;
      }
    }
  }
  // Each option goes with the ways of starting its row names. --save makes
  // the batch set-up without running it: what only a run takes is refused
  // beside it.
  const unsigned mode = o.saveFile ? kSaveMode : o.batch ? kBatchMode : kMenuMode;
  for (const CommandOption* c : given) {
    if (c->modes & (mode | kAloneMode)) continue;
    if (mode == kSaveMode) {
      std::fprintf(stderr, "%s: --save and %s cannot go together: --save runs nothing\n", m.programName, c->name);
    } else {
      std::fprintf(stderr, "%s: %s goes with %s\n", m.programName, c->name,
                   c->modes & kSaveMode ? "--batch or --save" : "--batch");
      Usage(stderr, m);
    }
    return kExitUsage;
  }
  if (o.cfgFile && mode == kMenuMode) {
    std::fprintf(stderr, "%s: a configuration file goes with --batch or --save\n", m.programName);
    Usage(stderr, m);
    return kExitUsage;
  }
  // A file saved as NAME.CFG is found by NAME alone.
  if (o.cfgFile && access(o.cfgFile->c_str(), F_OK) != 0 && access((*o.cfgFile + ".CFG").c_str(), F_OK) == 0)
    *o.cfgFile += ".CFG";
  return std::nullopt;
}

std::optional<std::uint32_t> MemoryBudgetOf(const Options& o, const ModelDefinition& m) {
  if (o.budget) return o.budget;
  if (m.memoryBudget < kMinMemoryBudget || m.memoryBudget > kMaxMemoryBudget) {
    std::fprintf(stderr, "%s: the model's memory budget of %u bytes is not from %u to %u bytes\n", m.programName,
                 m.memoryBudget, kMinMemoryBudget, kMaxMemoryBudget);
    return std::nullopt;
  }
  return m.memoryBudget;
}

namespace {

// A file name of the command line (UTF-8, as the names on disk) in the
// CP437 form the program holds every name in, as the menu holds one typed;
// its path on disk stays the name given. Refused with a line on standard
// error: bytes that are not UTF-8, a character CP437 does not have, a
// control character (U+263A too, whose byte is 0x01: the report quotes the
// data file's name), more than limit characters.
std::optional<std::string> HeldName(const std::string& given, const char* what, std::size_t limit,
                                    const ModelDefinition& m) {
  const Cp437Text held = Utf8ToCp437(given);
  std::string why;
  if (!held.utf8) {
    why = "is " + held.error;
  } else if (!held.ok()) {
    why = "'" + Printable(given) + "': " + held.error;
  } else if (HoldsControl(held.text)) {
    why = "'" + given + "' holds a character whose code page 437 byte is a control character";
  } else if (held.text.size() > limit) {
    why = "is longer than " + std::to_string(limit) + " characters";
  } else {
    return held.text;
  }
  std::fprintf(stderr, "%s: the %s file name %s\n", m.programName, what, why.c_str());
  return std::nullopt;
}

}  // namespace

std::optional<RunFileNames> CheckFileNames(const Options& o, const ModelDefinition& m) {
  RunFileNames n;
  n.report = o.reportFile.value_or(m.reportFileName);
  n.data = o.dataFile.value_or(m.dataFileName);
  const auto report = HeldName(n.report, "report", decltype(RunFiles::reportName)::kMax, m);
  if (!report) return std::nullopt;
  const auto data = HeldName(n.data, "data", decltype(RunFiles::dataName)::kMax, m);
  if (!data) return std::nullopt;
  n.heldReport = *report;
  n.heldData = *data;
  // The configuration files are only read or written by the name given, but
  // are names the menu could hold as well.
  if (o.cfgFile && !HeldName(*o.cfgFile, "configuration", SIZE_MAX, m)) return std::nullopt;
  if (o.saveFile && !HeldName(*o.saveFile, "new configuration", SIZE_MAX, m)) return std::nullopt;
  std::vector<std::pair<const char*, std::string>> files{{"report", n.report}, {"data", n.data}};
  if (o.resultsFile) {
    n.results = *o.resultsFile;
    files.emplace_back("results", n.results);
  }
  // The menu saves and loads the set-up under its configuration file name.
  if (o.cfgFile || !o.batch) files.emplace_back("configuration", o.cfgFile.value_or(m.cfgFileName));
  if (!DistinctFiles(files, m)) return std::nullopt;
  return n;
}

}  // namespace velk
