#include "program/command_line.hpp"

#include <unistd.h>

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

void Usage(std::FILE* to, const ModelDefinition& m) {
  std::fprintf(to,
               "Usage: %s [--batch [FILE] [--set NAME=VALUE]... [--run R] [--results FILE] [--quiet]]\n"
               "          [--report FILE] [--data FILE] [--seed N] [--budget MIB]\n"
               "       %s --save NEW.CFG [FILE] [--set NAME=VALUE]...\n"
               "       %s --fields | --help | --version\n"
               "%s\n"
               "Without --batch the run is set up in the full-screen menu.\n"
               "  --batch [FILE]     run without the screen; FILE is a configuration file\n"
               "                     loaded into the first run (NAME finds NAME.CFG), and\n"
               "                     may stand anywhere among the options\n"
               "  --set NAME=VALUE   with --batch: set a set-up field for every run, after\n"
               "                     FILE is loaded (repeatable; see --fields)\n"
               "  --run R            with --batch: make run R alone, as the R-th run of\n"
               "                     the set-up makes it (its number, streams and reports)\n"
               "  --results FILE     with --batch: write CSV rows for scripts at each run's\n"
               "                     end (its statistics, its recorded columns' values)\n"
               "  --quiet            with --batch: no console lines\n"
               "  --no-progress      with --batch: no progress line (shown on a terminal's\n"
               "                     standard error when the console lines go elsewhere)\n"
               "  --save NEW.CFG     write the set-up that --batch would run (FILE, then\n"
               "                     the --set values) as a configuration file; no run\n"
               "  --report FILE      name of the report file (default %s)\n"
               "  --data FILE        name of the recorded-data file (default %s)\n"
               "  --seed N           seed of the random numbers (0 to 2^64-1, default %llu)\n"
               "  --budget MIB       the calendar's memory budget in MiB (%u to %u, default\n"
               "                     %s); the free-memory figures count down from it\n"
               "  --fields           list the fields --set accepts, with their defaults\n"
               "Exit status: 0 after an orderly end, 1 after a processor error or a\n"
               "run-time error, 2 for a usage error, a refused input file or a report or\n"
               "data file that another run is writing.\n",
               m.programName, m.programName, m.programName, m.title, m.reportFileName, m.dataFileName,
               static_cast<unsigned long long>(kDefaultSeed), kMinBudgetMiB, kMaxBudgetMiB,
               BudgetText(m.memoryBudget).c_str());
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

std::optional<int> ParseCommandLine(int argc, char** argv, const ModelDefinition& m, Options& o) {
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
    // --help and --version answer alone: words beside them would be ignored.
    const bool alone = argc == 2;
    if (a == "--help" || a == "-h") {
      if (!alone) return StandsAlone(a, m);
      Usage(stdout, m);
      return kExitOk;
    } else if (a == "--version") {
      if (!alone) return StandsAlone(a, m);
      std::printf("%s (VELK %.*s)\n", m.programName, static_cast<int>(kVersion.size()), kVersion.data());
      return kExitOk;
    } else if (a == "--batch") {
      o.batch = true;
      if (!o.cfgFile && i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) o.cfgFile = argv[++i];
    } else if (a == "--save") {
      if (!(o.saveFile = value("--save"))) return kExitUsage;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--no-progress") {
      o.progress = false;
    } else if (!a.empty() && a[0] != '-' && !o.cfgFile) {
      // The configuration file may stand anywhere among the options.
      o.cfgFile = a;
    } else if (a == "--set") {
      if (!valueFollows) {
        std::fprintf(stderr, "%s: --set needs NAME=VALUE\n", m.programName);
        return kExitUsage;
      }
      Override ov;
      if (auto why = ParseOverride(argv[++i], ov)) {
        std::fprintf(stderr, "%s: %s\n", m.programName, why->c_str());
        return kExitUsage;
      }
      o.overrides.push_back(std::move(ov));
    } else if (a == "--fields") {
      if (!alone) return StandsAlone(a, m);
      o.listFields = true;
    } else if (a == "--report") {
      if (!(o.reportFile = value("--report"))) return kExitUsage;
    } else if (a == "--data") {
      if (!(o.dataFile = value("--data"))) return kExitUsage;
    } else if (a == "--results") {
      if (!(o.resultsFile = value("--results"))) return kExitUsage;
    } else if (a == "--run") {
      const auto run = WholeNumber<int>(valueFollows ? argv[++i] : "", 1, INT16_MAX, "--run", "a run number", m);
      if (!run) return kExitUsage;
      o.onlyRun = *run;
    } else if (a == "--budget") {
      const auto mib = WholeNumber<unsigned>(valueFollows ? argv[++i] : "", kMinBudgetMiB, kMaxBudgetMiB, "--budget",
                                             "a whole number of MiB", m);
      if (!mib) return kExitUsage;
      o.budget = static_cast<std::uint32_t>(*mib) << 20;
    } else if (a == "--seed") {
      const auto seed = WholeNumber<std::uint64_t>(valueFollows ? argv[++i] : "", 0, UINT64_MAX, "--seed",
                                                   "a whole number", m);
      if (!seed) return kExitUsage;
      o.seed = *seed;
    } else {
      std::fprintf(stderr, "%s: unknown argument '%s'\n", m.programName, Printable(a).c_str());
      Usage(stderr, m);
      return kExitUsage;
    }
  }
  // --save makes the batch set-up without running it: it runs nothing and
  // writes no report or data file, so what only a run takes is refused.
  if (o.saveFile)
    for (const auto& [given, what] : {std::pair{o.batch, "--batch"}, std::pair{o.reportFile.has_value(), "--report"},
                                      std::pair{o.dataFile.has_value(), "--data"}, std::pair{o.onlyRun > 0, "--run"},
                                      std::pair{o.resultsFile.has_value(), "--results"}})
      if (given) {
        std::fprintf(stderr, "%s: --save and %s cannot go together: --save runs nothing\n", m.programName, what);
        return kExitUsage;
      }
  const bool batchSetUp = o.batch || o.saveFile;
  for (const auto& [given, what] : {std::pair{o.onlyRun > 0, "--run"}, std::pair{o.resultsFile.has_value(), "--results"}})
    if (given && !o.batch && !o.saveFile) {
      std::fprintf(stderr, "%s: %s goes with --batch\n", m.programName, what);
      Usage(stderr, m);
      return kExitUsage;
    }
  for (const auto& [given, what] : {std::pair{!o.overrides.empty(), "--set"}, std::pair{o.quiet, "--quiet"},
                                    std::pair{!o.progress, "--no-progress"},
                                    std::pair{o.cfgFile.has_value(), "a configuration file"}})
    if (given && !batchSetUp) {
      std::fprintf(stderr, "%s: %s goes with --batch or --save\n", m.programName, what);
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
