// The files of a run: the names of the configuration, report and data files
// and the two output files. They sit outside the blocks and are not stored in
// a configuration file.
#pragma once

#include "base/bounded.hpp"
#include "base/text_file.hpp"

namespace velk {

struct RunFiles {
  // The names at program start (a model gives its own in its definition).
  static constexpr const char* kConfigPattern = "*.CFG";
  static constexpr const char* kReportName = "VELK.RPT";
  static constexpr const char* kDataName = "VELK.DAT";

  PString<79> configName{kConfigPattern};
  PString<79> reportName{kReportName};
  PString<79> dataName{kDataName};
  TextFile report{"report"};
  TextFile data{"recorded-data"};
  TextFile results{"results"};  // --results: the rows for scripts, when asked for

  // The names back as at program start and the files closed without raising
  // (while the signal note still says whether a write may wait).
  void Reset();
};

// The one instance, and the names models and the framework use for its parts.
extern RunFiles Files;
inline PString<79>& CfgFileName = Files.configName;
inline PString<79>& RprtFileName = Files.reportName;
inline PString<79>& DataFileName = Files.dataName;
inline TextFile& ReportFile = Files.report;
inline TextFile& DataFile = Files.data;

}  // namespace velk
