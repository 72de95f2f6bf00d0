#include "program/program_entry.hpp"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "base/clock.hpp"
#include "base/cp437.hpp"
#include "base/interrupt.hpp"
#include "base/memory_budget.hpp"
#include "base/random.hpp"
#include "base/runtime_error.hpp"
#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "config/config_file.hpp"
#include "executive/run_driver.hpp"
#include "program/batch_setup.hpp"
#include "program/command_line.hpp"
#include "program/guarded_run.hpp"
#include "program/parameter_check.hpp"
#include "program/progress_line.hpp"
#include "reports/error_report.hpp"
#include "sim/sim_common.hpp"
#include "ui/screen.hpp"
#include "ui/setup_menu.hpp"
#include "ui/terminal_check.hpp"

namespace velk {

namespace {

// The values a batch run of the model starts from, one field a line.
int ListFields(const ModelDefinition& m) {
  SetProjectDefaults();
  INITRUN();
  Call(m.InitHook);
  for (const std::string& line : FieldListing()) std::printf("%s\n", line.c_str());
  return kExitOk;
}

// The configuration file named on the command line, read and checked; a
// line on standard error and nothing when it is refused.
std::optional<std::vector<std::uint8_t>> ReadBatchFile(const std::string& name, const ModelDefinition& m) {
  CfgRead r = ReadConfigFile(name);
  if (r.status != CfgRead::kOk) {
    std::fprintf(stderr, "%s: %s: %s\n", m.programName, Printable(name).c_str(), r.error.c_str());
    return std::nullopt;
  }
  if (auto bad = CheckConfigImage(r.image)) {
    std::fprintf(stderr, "%s: %s: damaged configuration file: %s\n", m.programName, Printable(name).c_str(),
                 Cp437ToUtf8(*bad).c_str());
    return std::nullopt;
  }
  // A file cut short still loads, as far as it goes; the user is told.
  if (auto note = ShortFileNote(r, Printable(name))) std::fprintf(stderr, "%s: %s\n", m.programName, note->c_str());
  return std::move(r.image);
}

// --save: the set-up of the first batch run, saved and not run; never over
// a device, a pipe or a folder, nor over a file another run holds. A signal
// is noted, as in a run: the save stops before its new file takes the old
// one's place, and its temporary file goes.
int SaveBatchSetUp(const std::string& name, const ModelDefinition& m) {
  if (auto refused = SaveRefusal(name)) {
    std::fprintf(stderr, "%s: %s\n", m.programName, Printable(*refused).c_str());
    return kExitUsage;
  }
  InstallSignalHandlers();
  std::string failed;
  const std::optional<std::string> why = CheckFirstBatchRun(m, &name, &failed);
  const int sig = gPendingSignal;
  RestoreSignalHandlers();
  if (sig != 0) {
    std::fprintf(stderr, "%s: stopped by signal %d (%s)\n", m.programName, sig, SignalName(sig));
    return 128 + sig;
  }
  if (why) {
    std::fprintf(stderr, "%s: %s\n", m.programName, Cp437ToUtf8(*why).c_str());
    return kExitUsage;
  }
  if (!failed.empty()) {
    std::fprintf(stderr, "%s: %s\n", m.programName, Printable(failed).c_str());
    return kExitFailure;
  }
  return kExitOk;
}

// The line of a run-time error; a file name in it shows its control
// characters written out.
void RunTimeErrorLine(const ModelDefinition& m, const std::string& what) {
  RestoreTerminal();
  Console.Flush();
  ErrorLine(std::string(m.programName) + ": run-time error: " + Printable(what) + "\n");
}

// The exit status of a run's outcome, with what it owes the user: the error
// report after a processor error (and, in batch, a line saying where it
// is), the line of a run-time error or of a refused file, and no empty file
// of this start's making left behind after Quit or a refusal.
int Conclude(const RunOutcome& r, bool batch, const ModelDefinition& m) {
  using K = RunOutcome::Kind;
  switch (r.kind) {
    case K::kDone: return kExitOk;
    case K::kEnded:
      // A signal leaves what Quit leaves: no file of this start's making
      // that nothing was written to (a signal in the menu before any run).
      if (r.status > 128)
        for (TextFile* file : {&ReportFile, &DataFile, &Files.results}) file->RemoveIfUnwritten();
      return r.status;
    case K::kEndedLeavingNoNew:
      for (TextFile* file : {&ReportFile, &DataFile, &Files.results}) file->RemoveIfUnwritten();
      RestoreTerminal();
      if (!r.text.empty()) ErrorLine(std::string(m.programName) + ": " + Printable(r.text) + "\n");
      return r.status;
    case K::kRunTimeError:
      RunTimeErrorLine(m, r.text);
      return kExitFailure;
    case K::kProcessorError: {
      // The error report, the calendar dump and the summary; the files are
      // closed by the caller. Writing them may fail or meet a signal too.
      bool reported = false;
      const RunOutcome report = GuardedRun([&] { reported = ReportProcessorError(r.code); });
      if (report.kind == K::kRunTimeError) RunTimeErrorLine(m, report.text);
      if (report.kind == K::kEnded || report.kind == K::kEndedLeavingNoNew) return report.status;
      if (reported && batch)
        ErrorLine(std::string(m.programName) + ": " + Cp437ToUtf8(ProcessorErrorMessage(r.code)) +
                  "; the error report is in " + Printable(ReportFile.name()) + "\n");
      return kExitProcessorError;
    }
  }
  return kExitFailure;
}

}  // namespace

int RunProgram(int argc, char** argv, const ModelDefinition& m) {
  // A model whose parameters clash is refused whatever it is asked to do.
  if (auto why = ParameterRefusal()) {
    std::fprintf(stderr, "%s: %s\n", m.programName, why->c_str());
    return kExitUsage;
  }
  Options o;
  if (auto stop = ParseCommandLine(argc, argv, m, o)) return *stop;
  if (auto why = SourceDateEpochProblem()) {
    std::fprintf(stderr, "%s: %s\n", m.programName, why->c_str());
    return kExitUsage;
  }
  SetRandomSeed(o.seed);
  const auto budget = MemoryBudgetOf(o, m);
  if (!budget) return kExitUsage;
  Heap.Reset(*budget);
  const auto names = CheckFileNames(o, m);
  if (!names) return kExitUsage;
  if (o.listFields) return ListFields(m);

  std::optional<std::vector<std::uint8_t>> image;
  if (o.cfgFile && !(image = ReadBatchFile(*o.cfgFile, m))) return kExitUsage;
  HoldBatchInput(std::move(image), std::move(o.overrides), m.programName, o.onlyRun);
  if (o.saveFile) return SaveBatchSetUp(*o.saveFile, m);
  if (o.batch) {
    if (auto why = CheckFirstBatchRun(m)) {
      std::fprintf(stderr, "%s: %s\n", m.programName, Cp437ToUtf8(*why).c_str());
      return kExitUsage;
    }
  } else {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
      std::fprintf(stderr, "%s: the set-up menu needs a terminal; use --batch to run without it\n", m.programName);
      return kExitUsage;
    }
    if (auto why = TerminalProblem()) {
      std::fprintf(stderr, "%s: the set-up menu cannot be shown: %s; use --batch to run without it\n",
                   m.programName, why->c_str());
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
  SetReleasesAtOneTime(m.releasesAtOneTime);
  Hooks.MenuHook = o.batch ? BatchSetup : SetupMenu;
  if (o.batch) Hooks.RunEndHook = BatchRunEnd;
  if (o.batch && o.quiet) Console.Silence(true);
  InstallSignalHandlers();
  // The progress line goes before anything else is said on standard error:
  // the run's end, however it came, takes it off the screen.
  const bool progress = o.batch && o.progress && ProgressLineWanted(o.quiet);
  if (progress) StartProgressLine(m.programName, o.onlyRun);

  const RunOutcome outcome = GuardedRun([&] {
    Console << Int(FreeMemory()) << kEol;
    CfgFileName = m.cfgFileName;
    RprtFileName = names->heldReport;
    DataFileName = names->heldData;
    if (!names->results.empty()) OpenResults(names->results);
    DriveRuns(o.onlyRun);
    Console << Int(FreeMemory()) << kEol;
  });
  if (progress) StopProgressLine();
  int status = Conclude(outcome, o.batch, m);
  // Every way out: the terminal back as it was, the files' last lines written
  // and the files closed (a failure there is a run-time error of its own),
  // then one line on standard error after a signal.
  RestoreTerminal();
  for (TextFile* file : {&ReportFile, &DataFile, &Files.results}) {
    const RunOutcome closed = GuardedRun([file] { file->Close(); });
    if (closed.kind == RunOutcome::Kind::kRunTimeError) {
      RunTimeErrorLine(m, closed.text);
      if (status == kExitOk) status = kExitFailure;
    } else if (closed.kind == RunOutcome::Kind::kEnded && status <= 128) {
      status = closed.status;
    }
  }
  Console.Flush();
  // Given up rather than waited for when standard error takes nothing now
  // (a full pipe, a terminal held by Ctrl-S): one signal ends the program.
  if (status > 128)
    ErrorLine(std::string(m.programName) + ": stopped by signal " + std::to_string(status - 128) + " (" +
              SignalName(status - 128) + ")\n");
  RestoreSignalHandlers();
  Console.Silence(false);
  return status;
}

}  // namespace velk
