#include "program/program_entry.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/cp437.hpp"
#include "base/file_identity.hpp"
#include "base/interrupt.hpp"
#include "base/memory_budget.hpp"
#include "base/random.hpp"
#include "base/runtime_error.hpp"
#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "base/version.hpp"
#include "calendar/event_calendar.hpp"
#include "config/config_file.hpp"
#include "config/overrides.hpp"
#include "config/setup_check.hpp"
#include "executive/run_driver.hpp"
#include "reports/error_report.hpp"
#include "sim/sim_common.hpp"
#include "ui/screen.hpp"
#include "ui/setup_menu.hpp"
#include "ui/terminal_check.hpp"

namespace velk {

namespace {

struct Options {
  bool batch = false;
  std::optional<std::string> cfgFile;
  std::optional<std::string> reportFile;
  std::optional<std::string> dataFile;
  std::vector<Override> overrides;
  std::optional<std::string> saveFile;
  bool quiet = false;
  bool listFields = false;
  std::uint64_t seed = kDefaultSeed;
};

// What the batch set-up gives the first run: the configuration image, then
// the overrides of the command line.
std::vector<std::uint8_t> gBatchImage;
bool gBatchImagePending = false;
std::vector<Override> gOverrides;
bool gOverridesPending = false;

const char* gProgramName = ModelDefinition{}.programName;

// The batch front end: no screen; the first run takes the configuration file
// named on the command line and the overrides, later runs go as they are.
// A run whose set-up it cannot take ends the program (the first run's was
// checked before any file was created; a later run may differ from it, by
// what the model's InitHook set again or what the run before left). The
// line saying why goes to standard error and ends the report as well.
void BatchSetup() {
  if (gBatchImagePending) ApplyConfigImage(gBatchImage);
  if (gOverridesPending) ApplyOverrides(gOverrides);
  gBatchImagePending = gOverridesPending = false;
  if (auto why = CheckSetup(Sim)) {
    const std::string line = std::string(gProgramName) + ": run " + std::to_string(Sim.RunNumber) + ": " + *why;
    std::fprintf(stderr, "%s\n", Cp437ToUtf8(line).c_str());
    if (ReportFile.IsOpen()) ReportFile << line << kEol;
    throw ProgramEnd{kExitUsage};
  }
}

// The set-up of the first batch run, made as the run driver will make it
// (project defaults, run initialisation, the model's initial values, then
// the file and the overrides) and checked before any file is created.
// SimCommon, the calendar and the heap are then put back as at program start.
// With save, a set-up that can go is written to that configuration file
// instead (failed names why that did not work).
std::optional<std::string> CheckFirstBatchRun(const ModelDefinition& m, const std::string* save = nullptr,
                                              std::string* failed = nullptr) {
  std::optional<std::string> why;
  try {
    SetProjectDefaults();
    INITRUN();
    Call(m.InitHook);
    Sim.NumEquations = static_cast<std::int16_t>(Sim.NumDD + Sim.NumSS);
    if (gBatchImagePending) ApplyConfigImage(gBatchImage);
    ApplyOverrides(gOverrides);
    why = CheckSetup(Sim);
    if (!why && save != nullptr) *failed = WriteConfiguration(*save);
  } catch (const RunTimeError& e) {
    // The model's own fault: the run meets it again and reports it; a save
    // has nothing whole to write.
    if (failed != nullptr) *failed = std::string("run-time error: ") + e.what();
  } catch (const ProcessorError& e) {
    if (failed != nullptr) *failed = Cp437ToUtf8(ProcessorErrorMessage(e.code));
  } catch (const ProgramEnd&) {
  }
  ResetCalendar();
  ResetSimCommon();
  return why;
}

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

void Usage(std::FILE* to, const ModelDefinition& m) {
  std::fprintf(to,
               "Usage: %s [--batch [FILE] [--set NAME=VALUE]... [--quiet]] [--report FILE] [--data FILE]\n"
               "       %s --save NEW.CFG [FILE] [--set NAME=VALUE]...\n"
               "       %s --fields | --help | --version\n"
               "%s\n"
               "Without --batch the run is set up in the full-screen menu.\n"
               "  --batch [FILE]     run without the screen; FILE is a configuration file\n"
               "                     loaded into the first run (NAME finds NAME.CFG), and\n"
               "                     may stand anywhere among the options\n"
               "  --set NAME=VALUE   with --batch: set a set-up field of the first run\n"
               "                     after FILE is loaded (repeatable; see --fields)\n"
               "  --quiet            with --batch: no console lines\n"
               "  --save NEW.CFG     write the set-up that --batch would run (FILE, then\n"
               "                     the --set values) as a configuration file; no run\n"
               "  --report FILE      name of the report file (default %s)\n"
               "  --data FILE        name of the recorded-data file (default %s)\n"
               "  --seed N           seed of the random numbers (0 to 2^64-1, default %llu)\n"
               "  --fields           list the fields --set accepts, with their defaults\n"
               "Exit status: 0 after an orderly end, 1 after a processor error or a\n"
               "run-time error, 2 for a usage error, a refused input file or a report or\n"
               "data file that another run is writing.\n",
               m.programName, m.programName, m.programName, m.title, m.reportFileName, m.dataFileName,
               static_cast<unsigned long long>(kDefaultSeed));
}

int StandsAlone(const std::string& option, const ModelDefinition& m) {
  std::fprintf(stderr, "%s: %s takes no other arguments\n", m.programName, option.c_str());
  return kExitUsage;
}

// Parses the command line; returns an exit status when the program must stop.
std::optional<int> Parse(int argc, char** argv, const ModelDefinition& m, Options& o) {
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
    } else if (a == "--seed") {
      // A whole number in decimal digits alone: no sign, no blanks.
      const std::string n = valueFollows ? argv[++i] : "";
      const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), o.seed);
      if (n.empty() || ec != std::errc{} || end != n.data() + n.size()) {
        std::fprintf(stderr, "%s: --seed needs a whole number from 0 to 18446744073709551615%s%s%s\n",
                     m.programName, n.empty() ? "" : ", not '", Printable(n).c_str(), n.empty() ? "" : "'");
        return kExitUsage;
      }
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
                                      std::pair{o.dataFile.has_value(), "--data"}})
      if (given) {
        std::fprintf(stderr, "%s: --save and %s cannot go together: --save runs nothing\n", m.programName, what);
        return kExitUsage;
      }
  const bool batchSetUp = o.batch || o.saveFile;
  for (const auto& [given, what] : {std::pair{!o.overrides.empty(), "--set"}, std::pair{o.quiet, "--quiet"},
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

// The values a batch run of the model starts from, one field a line.
int ListFields(const ModelDefinition& m) {
  SetProjectDefaults();
  INITRUN();
  Call(m.InitHook);
  for (const std::string& line : FieldListing()) std::printf("%s\n", line.c_str());
  return kExitOk;
}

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

void ForgetBatchInput() {
  gBatchImage.clear();
  gBatchImagePending = false;
  gOverrides.clear();
  gOverridesPending = false;
  gProgramName = ModelDefinition{}.programName;
}

int RunProgram(int argc, char** argv, const ModelDefinition& m) {
  Options o;
  if (auto stop = Parse(argc, argv, m, o)) return *stop;
  SetRandomSeed(o.seed);
  const std::string reportName = o.reportFile.value_or(m.reportFileName);
  const std::string dataName = o.dataFile.value_or(m.dataFileName);
  const auto reportHeld = HeldName(reportName, "report", decltype(RunFiles::reportName)::kMax, m);
  if (!reportHeld) return kExitUsage;
  const auto dataHeld = HeldName(dataName, "data", decltype(RunFiles::dataName)::kMax, m);
  if (!dataHeld) return kExitUsage;
  // The configuration files are only read or written by the name given, but
  // are names the menu could hold as well.
  if (o.cfgFile && !HeldName(*o.cfgFile, "configuration", SIZE_MAX, m)) return kExitUsage;
  if (o.saveFile && !HeldName(*o.saveFile, "new configuration", SIZE_MAX, m)) return kExitUsage;

  if (o.listFields) return ListFields(m);
  {
    std::vector<std::pair<const char*, std::string>> files{{"report", reportName}, {"data", dataName}};
    // The menu saves and loads the set-up under its configuration file name.
    if (o.cfgFile || !o.batch) files.emplace_back("configuration", o.cfgFile.value_or(m.cfgFileName));
    if (!DistinctFiles(files, m)) return kExitUsage;
  }
  gProgramName = m.programName;
  gBatchImagePending = false;
  gOverrides = std::move(o.overrides);
  gOverridesPending = !gOverrides.empty();
  if (o.cfgFile) {
    CfgRead r = ReadConfigFile(*o.cfgFile);
    if (r.status != CfgRead::kOk) {
      std::fprintf(stderr, "%s: %s: %s\n", m.programName, Printable(*o.cfgFile).c_str(), r.error.c_str());
      return kExitUsage;
    }
    if (auto bad = CheckConfigImage(r.image)) {
      std::fprintf(stderr, "%s: %s: damaged configuration file: %s\n", m.programName, Printable(*o.cfgFile).c_str(),
                   Cp437ToUtf8(*bad).c_str());
      return kExitUsage;
    }
    gBatchImage = std::move(r.image);
    gBatchImagePending = true;
  }
  if (o.saveFile) {
    // The set-up of the first batch run, saved and not run; never over a
    // device, a pipe or a folder.
    if (auto refused = SaveRefusal(*o.saveFile)) {
      std::fprintf(stderr, "%s: %s\n", m.programName, Printable(*refused).c_str());
      return kExitUsage;
    }
    std::string failed;
    if (auto why = CheckFirstBatchRun(m, &*o.saveFile, &failed)) {
      std::fprintf(stderr, "%s: %s\n", m.programName, Cp437ToUtf8(*why).c_str());
      return kExitUsage;
    }
    if (!failed.empty()) {
      std::fprintf(stderr, "%s: %s\n", m.programName, Printable(failed).c_str());
      return kExitFailure;
    }
    return kExitOk;
  }
  if (o.batch) {
    if (auto why = CheckFirstBatchRun(m)) {
      std::fprintf(stderr, "%s: %s\n", m.programName, Cp437ToUtf8(*why).c_str());
      return kExitUsage;
    }
  }

  Hooks = ModelHooks{};
  Hooks.EventHook = m.EventHook;
  Hooks.InitHook = m.InitHook;
  Hooks.DerivHook = m.DerivHook;
  Hooks.PreRunHook = m.PreRunHook;
  Hooks.EchoHook = m.EchoHook;
  Hooks.SummaryHook = m.SummaryHook;
  Hooks.MenuHook = o.batch ? BatchSetup : SetupMenu;
  if (!o.batch && (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))) {
    std::fprintf(stderr, "%s: the set-up menu needs a terminal; use --batch to run without it\n", m.programName);
    return kExitUsage;
  }
  if (!o.batch)
    if (auto why = TerminalProblem()) {
      std::fprintf(stderr, "%s: the set-up menu cannot be shown: %s; use --batch to run without it\n",
                   m.programName, why->c_str());
      return kExitUsage;
    }
  if (o.batch && o.quiet) Console.Silence(true);
  InstallSignalHandlers();

  int status = kExitOk;
  try {
    Console << Int(FreeMemory()) << kEol;
    CfgFileName = m.cfgFileName;
    RprtFileName = *reportHeld;
    DataFileName = *dataHeld;
    RUNDRIVER();
    Console << Int(FreeMemory()) << kEol;
  } catch (const EndLeavingNoNewFile& end) {
    // Quit, or a file another process holds: no file this start made is left
    // behind empty.
    for (TextFile* file : {&ReportFile, &DataFile}) file->RemoveIfUnwritten();
    RestoreTerminal();
    if (!end.refusal.empty()) std::fprintf(stderr, "%s: %s\n", m.programName, Printable(end.refusal).c_str());
    status = end.status;
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (const ProcessorError& e) {
    // The error report, the calendar dump and the summary; the files are
    // closed below. A batch run also says on standard error what happened
    // and where the report is.
    status = kExitProcessorError;
    try {
      if (ReportProcessorError(e.code) && o.batch)
        std::fprintf(stderr, "%s: %s; the error report is in %s\n", m.programName,
                     Cp437ToUtf8(ProcessorErrorMessage(e.code)).c_str(), Printable(ReportFile.name()).c_str());
    } catch (const RunTimeError& failed) {
      RestoreTerminal();
      std::fprintf(stderr, "%s: run-time error: %s\n", m.programName, failed.what());
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
  } catch (const RunTimeError& e) {
    RestoreTerminal();
    Console.Flush();
    std::fprintf(stderr, "%s: run-time error: %s\n", m.programName, e.what());
    status = kExitFailure;
  }
  // Every way out: the terminal back as it was, the files' last lines written
  // and the files closed (a failure there is a run-time error of its own),
  // then one line on standard error after a signal.
  RestoreTerminal();
  for (TextFile* file : {&ReportFile, &DataFile}) {
    try {
      file->Close();
    } catch (const RunTimeError& e) {
      std::fprintf(stderr, "%s: run-time error: %s\n", m.programName, e.what());
      if (status == kExitOk) status = kExitFailure;
    } catch (const ProgramEnd& end) {
      if (status <= 128) status = end.status;
    }
  }
  Console.Flush();
  if (status > 128)
    std::fprintf(stderr, "%s: stopped by signal %d (%s)\n", m.programName, status - 128, SignalName(status - 128));
  RestoreSignalHandlers();
  Console.Silence(false);
  return status;
}

}  // namespace velk
