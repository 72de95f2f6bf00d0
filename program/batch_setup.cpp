#include "program/batch_setup.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "base/cp437.hpp"
#include "base/program_reset.hpp"
#include "base/random.hpp"
#include "base/runtime_error.hpp"
#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "calendar/event_calendar.hpp"
#include "config/config_file.hpp"
#include "config/setup_check.hpp"
#include "executive/loop_lines.hpp"
#include "executive/run_driver.hpp"
#include "program/guarded_run.hpp"
#include "program/progress_line.hpp"
#include "reports/error_report.hpp"
#include "reports/results_writer.hpp"
#include "sim/field_table.hpp"
#include "sim/processor_error.hpp"
#include "sim/sim_common.hpp"

namespace velk {

namespace {

struct BatchInput {
  std::optional<std::vector<std::uint8_t>> image;
  std::vector<Override> overrides;
  bool firstRunPending = false;  // the first run has yet to take them
  const char* programName = ModelDefinition{}.programName;
  int onlyRun = 0;  // --run: the one run made, 0 for all
  ResultsColumns results;  // what each row of the results file carries
  bool resultsHeaded = false;  // the header row is written
  // The step warnings given: each once a program, at the first run that has
  // it, rather than one identical line for every run of a long batch.
  std::set<std::string> stepWarnings;
};

BatchInput gBatch;

// A line of the set-up's (CP437) on standard error, in place of the progress
// line, which the next draw puts back below it.
void SayOnStandardError(const std::string& line) {
  EraseProgressLine();
  std::fprintf(stderr, "%s\n", Cp437ToUtf8(line).c_str());
}

// A warning of the run itself (a state event released without reaching its
// tolerance), named with the program and the run.
void RunWarningLine(const std::string& warning) {
  SayOnStandardError(std::string(gBatch.programName) + ": run " + std::to_string(Sim.RunNumber) + ": warning: " +
                     warning);
}

void ApplyBatchInput() {
  if (gBatch.image) ApplyConfigImage(*gBatch.image);
  ApplyOverrides(gBatch.overrides);
}

// The set-up again, for a run after the first (the one run of --run too):
// what the run loop owns (the run's number, the clock, the counters) stays
// as the loop has it.
void ApplyBatchInputToRun() {
  const RunOwnedValues kept = KeepRunOwned(Sim);
  ApplyBatchInput();
  RestoreRunOwned(Sim, kept);
}

// Why --run cannot make its run alone with this set-up, or nothing.
std::optional<std::string> OnlyRunRefusal(const SimCommon& s) {
  const std::string run = "--run " + std::to_string(gBatch.onlyRun);
  if (!s.Reinitialize)
    return run + " needs Reinitialize on: without it run " + std::to_string(gBatch.onlyRun) +
           " carries on from the runs before it";
  if (s.NumberOfRuns > 1 && gBatch.onlyRun > s.NumberOfRuns)
    return run + " is past the " + std::to_string(s.NumberOfRuns) + " runs of the set-up (NumberOfRuns)";
  return std::nullopt;
}

}  // namespace

void HoldBatchInput(std::optional<std::vector<std::uint8_t>> image, std::vector<Override> overrides,
                    const char* programName, int onlyRun) {
  ResultsColumns results{programName, RandomSeed(), {}};
  for (const Override& o : overrides) {
    auto same = std::find_if(results.set.begin(), results.set.end(), [&](const auto& f) { return f.first == o.name; });
    if (same == results.set.end())
      results.set.emplace_back(o.name, o.value);
    else
      same->second = o.value;
  }
  gBatch = BatchInput{std::move(image), std::move(overrides), true, programName, onlyRun, std::move(results),
                      false, {}};
}

void OpenResults(const std::string& name) {
  TextFile& f = Files.results;
  if (!f.Create(name))
    throw RunTimeError("cannot create the results file \"" + name + "\": " + std::strerror(errno));
}

void BatchRunEnd() {
  TextFile& f = Files.results;
  if (!f.IsOpen()) return;
  // The header with the first rows: a start refused before any run ends
  // leaves no file of its making behind.
  if (!gBatch.resultsHeaded) f << ResultsHeader(gBatch.results);
  gBatch.resultsHeaded = true;
  WriteRunResults(f, gBatch.results, Sim);
}

void BatchSetup() {
  // The first run takes the whole set-up, as loaded; each later one that is
  // initialised afresh takes it again, as a user who set it once means. A
  // run that carries on from the one before (Reinitialize off) keeps what
  // that run left.
  const bool first = gBatch.firstRunPending;
  gBatch.firstRunPending = false;
  SetWarningSink(RunWarningLine);
  if (first && gBatch.onlyRun <= 1)
    ApplyBatchInput();
  else if (first || Sim.Reinitialize)
    ApplyBatchInputToRun();
  // A later run may differ from the first one, which was checked before any
  // file was created: by what the model's InitHook set again or what the run
  // before left.
  if (auto why = CheckSetup(Sim)) {
    const std::string line = std::string(gBatch.programName) + ": run " + std::to_string(Sim.RunNumber) + ": " + *why;
    SayOnStandardError(line);
    if (ReportFile.IsOpen()) ReportFile << line << kEol;
    throw ProgramEnd{kExitUsage};
  }
  // Uncontrolled steps, save points by the billion: the run goes as set,
  // the line goes to standard error alone (with --quiet too; the files are
  // as without it).
  for (const std::string& warning : SetupWarnings(Sim)) {
    if (!gBatch.stepWarnings.insert(warning).second) continue;
    const std::string line =
        std::string(gBatch.programName) + ": run " + std::to_string(Sim.RunNumber) + ": warning: " + warning;
    SayOnStandardError(line);
  }
}

std::optional<std::string> CheckFirstBatchRun(const ModelDefinition& m, const std::string* save, std::string* failed) {
  std::optional<std::string> why;
  const RunOutcome r = GuardedRun([&] {
    SetProjectDefaults();
    if (gBatch.onlyRun > 0) Sim.RunNumber = static_cast<std::int16_t>(gBatch.onlyRun);
    INITRUN();
    Call(m.InitHook);
    Sim.NumEquations = static_cast<std::int16_t>(Sim.NumDD + Sim.NumSS);
    if (gBatch.onlyRun > 1)
      ApplyBatchInputToRun();
    else
      ApplyBatchInput();
    if (gBatch.onlyRun > 0) why = OnlyRunRefusal(Sim);
    if (!why) why = CheckSetup(Sim);
    if (!why && save != nullptr) *failed = WriteConfiguration(*save);
  });
  // The model's own faults: the run meets them again and reports them; a
  // save has nothing whole to write.
  if (failed != nullptr) {
    if (r.kind == RunOutcome::Kind::kRunTimeError) *failed = "run-time error: " + r.text;
    if (r.kind == RunOutcome::Kind::kProcessorError) *failed = Cp437ToUtf8(ProcessorErrorMessage(r.code));
  }
  ResetCalendar();
  ResetSimCommon();
  return why;
}

void ForgetBatchInput() { gBatch = BatchInput{}; }

namespace {
// Back as at program start: no batch input.
const ResetAtProgramStart kResetAtStart{ResetOrder::kProgram, [] { ForgetBatchInput(); }};
}  // namespace

}  // namespace velk
