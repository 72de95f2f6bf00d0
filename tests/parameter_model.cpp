// A tiny model with named parameters, for the parameter tests. One event at
// minute 1 adds the value of Rate to a tally, and a recorded column shows
// XX(7), the slot of Gap, at the run's end: so the results file shows what
// each parameter held in the run, read through the parameter and through
// its slot. Top names the last slot.
//
// VELK_TEST_PARAMETER="NAME:SLOT[:DEFAULT[:DESCRIPTION]]" adds one more
// parameter before the program starts, for the refusals of names and slots
// that clash.
#include <cstdlib>
#include <optional>
#include <string>

#include "velk.hpp"

namespace {

using namespace velk;

Parameter rate("Rate", 3, 0.5, "customers arriving a minute, on average");
Parameter gap("Gap", 7, 2.25, "minutes between two looks at the door");
Parameter top("Top", 100, -1, "the last slot");
Tally seen("Rate seen");

void Events(std::int16_t) { seen.Add(rate); }

void InitialValues() {
  Sim.ProjectTitle = "PARAMETERS";
  Sim.EndTime = 2;
  Sim.NumRecorded = 2;
  Sim.RecordedVars(2).VarKind = VarKind::XX;
  Sim.RecordedVars(2).VarIndex = static_cast<std::int16_t>(gap.Slot());
  Sim.RecordedVars(2).Title = "Gap";
}

void StartRun() { SCHEDUL(1, 1); }

// The fields of VELK_TEST_PARAMETER, split at the first three colons.
std::optional<Parameter> extra;

void AddExtra(const std::string& fields) {
  std::string part[4];
  std::size_t at = 0;
  for (int k = 0; k < 4; ++k) {
    const std::size_t end = k < 3 ? fields.find(':', at) : std::string::npos;
    part[k] = fields.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  extra.emplace(part[0], std::atoi(part[1].c_str()), part[2].empty() ? 0 : std::strtod(part[2].c_str(), nullptr),
                part[3]);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* fields = std::getenv("VELK_TEST_PARAMETER")) AddExtra(fields);
  ModelDefinition m;
  m.programName = "parameter_model";
  m.title = "A model with named parameters, for the tests.";
  m.EventHook = Events;
  m.InitHook = InitialValues;
  m.PreRunHook = StartRun;
  m.cfgFileName = "PARAM.CFG";
  m.reportFileName = "PARAM.RPT";
  m.dataFileName = "PARAM.DAT";
  return RunProgram(argc, argv, m);
}
