/*
 * Holds one constant row of facts for each processor error and hands it out by code. A row's code
 * equals its place in the table, which a compile-time check enforces, so FactsOf indexes straight
 * into it without searching. The number in a row's text is 1000 more than the code: code 4 carries
 * 1004.
 */
#include "sim/processor_error.hpp"

#include <array>

namespace velk {

namespace {

constexpr NamedFile kNoFile = NamedFile::None, kReport = NamedFile::Report, kData = NamedFile::Data;
constexpr NoticeKind kNoNotice = NoticeKind::None, kBare = NoticeKind::Bare, kDetailed = NoticeKind::Detailed;

// An optional text is nullptr where an error has none, so a user of a row has to test it before
// printing. A new error goes at the end with the next code, and the array's size of 15 has to grow
// with it.
constexpr std::array<ProcessorErrorFacts, 15> kFacts{{
    {kErrUndefined, "UNDEFINED VELK PROCESSOR ERROR 1000", nullptr, kNoFile, kNoNotice, nullptr},
    {kErrNsimNegative, "VELK PROCESSOR ERROR  1001 SUB:CONTROL, VAR:nsim NEGATIVE OR ZERO VALUE.", nullptr, kNoFile,
     kBare, nullptr},
    {kErrTooManySimultaneous, "VELK PROCESSOR ERROR  1002 SUB:SORT, VAR:nsim VALUE GT 100.", nullptr, kNoFile,
     kDetailed, "SUB: SORT  NUMBER OF SIMULTANEOUS EVENTS > 100"},
    {kErrRemoveNil, "VELK PROCESSOR ERROR  1003 SUB:REMOVE, VAR:INDEX IS NIL.", nullptr, kNoFile, kDetailed,
     "SUB: REMOVE  VAR: INDEX IS NIL"},
    {kErrNegativeDelay, "VELK PROCESSOR ERROR  1004 SUB:SCHEDUL, VAR:DT NEGATIVE VALUE", nullptr, kNoFile,
     kNoNotice, nullptr},
    {kErrNoRoomForEvent, "VELK PROCESSOR ERROR  1005 SUB:SCHEDUL, VAR:maxcal", "MEMORY EXHAUSTED. NO ROOM FOR EVENT.",
     kNoFile, kNoNotice, nullptr},
    {kErrNoRoomForAttributes, "VELK PROCESSOR ERROR  1006 SUB:SCHEDUL, VAR:maxcal",
     "MEMORY EXHAUSTED. NO ROOM FOR ATTRIBUTES.", kNoFile, kNoNotice, nullptr},
    // The one notice that does not end the run.
    {kErrTooManyAttributes, "VELK PROCESSOR ERROR  1007 SUB:REMOVE, VAR:atb",
     "TOO MANY ATTRIBUTES FOR EVENT IN CALENDAR.", kNoFile, kDetailed, "SUB: RECOVERATTRIBUTES -- TOO MANY ATTRIBUTES"},
    {kErrReportFile, "VELK PROCESSOR ERROR  1008 RprtFileName INVALID", "UNABLE TO OPEN FILE: ", kReport,
     kNoNotice, nullptr},
    {kErrDataFile, "VELK PROCESSOR ERROR  1009 DataFileName INVALID", "UNABLE TO OPEN FILE: ", kData,
     kNoNotice, nullptr},
    {kErrIllegalStateEvent, "VELK PROCESSOR ERROR  1010 ILLEGAL STATE EVENT",
     "ONLY DD(\xF9) OR SS(\xF9) VARIABLES CAN BE CHECKED FOR THRESHOLDS", kNoFile, kNoNotice, nullptr},
    {kErrRecordDelta, "VELK PROCESSOR ERROR  1011 SUB:CONTROL, VAR:RecordDelta NOT POSITIVE.", nullptr, kNoFile, kBare,
     nullptr},
    {kErrTooManyEquations, "VELK PROCESSOR ERROR  1012 SUB:CONTROL, VAR:NumEquations VALUE GT 100.", nullptr, kNoFile,
     kBare, nullptr},
    {kErrMinStep, "VELK PROCESSOR ERROR  1013 SUB:CONTROL, VAR:MinStep NOT POSITIVE.", nullptr, kNoFile, kBare, nullptr},
    {kErrMaxStep, "VELK PROCESSOR ERROR  1014 SUB:CONTROL, VAR:MaxStep NOT POSITIVE.", nullptr, kNoFile, kBare, nullptr},
}};

// The rows stand in the order of their codes, so a code finds its row by
// place.
constexpr bool InCodeOrder() {
  // Also catches a missing row: array slots without an initialiser get code 0, which matches only
  // row 0, so the assertion below stops the build.
  for (std::size_t i = 0; i < kFacts.size(); ++i)
    if (kFacts[i].code != static_cast<std::int16_t>(i)) return false;
  return true;
}
static_assert(InCodeOrder());

}  // namespace

// Codes 0 to 14 give a row, which lives in static storage; a negative code or one past the table
// gives nullptr.
const ProcessorErrorFacts* FactsOf(std::int16_t code) {
  if (code < 0 || static_cast<std::size_t>(code) >= kFacts.size()) return nullptr;
  return &kFacts[static_cast<std::size_t>(code)];
}

}  // namespace velk
