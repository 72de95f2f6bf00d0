// Where the fields of the eight blocks of the simulation data lie, in an
// image of the blocks and in a configuration file, written down from the
// documented block layout for the tests that look at bytes. It is kept apart
// from the framework's own layout table, which the tests check against it.
#pragma once

#include <string_view>

namespace velk::block_offsets {

// The bytes of each block an image holds (of block 4 only the first 2), by
// block number.
inline constexpr int kBlockImageBytes[9] = {0, 6, 42, 48, 2, 43, 3600, 1905, 953};

// Where a block starts in an image of all eight blocks.
constexpr int BlockStart(int block) {
  int at = 0;
  for (int b = 1; b < block; ++b) at += kBlockImageBytes[b];
  return at;
}
inline constexpr int kImageBytes = BlockStart(9);

// A configuration file: the signature, then the image.
inline constexpr std::string_view kSignature{"VELK 5.01 Common\x1A", 17};
inline constexpr int kSignatureBytes = static_cast<int>(kSignature.size());
inline constexpr int kFileBytes = kSignatureBytes + kImageBytes;

// A place: a block and an offset within it.
struct Place {
  int block;
  int offset;
  constexpr Place operator+(int n) const { return {block, offset + n}; }
};
// The byte of a place in an image and in a configuration file.
constexpr int ImageAt(Place p) { return BlockStart(p.block) + p.offset; }
constexpr int FileAt(Place p) { return kSignatureBytes + ImageAt(p); }

// Block 1: run counters.
inline constexpr Place kDumpEntryCount{1, 0}, kRunNumber{1, 2}, kNumberOfRuns{1, 4};

// Block 2: project identity and switches.
inline constexpr Place kUserName{2, 0}, kProjectTitle{2, 16}, kEchoInput{2, 32}, kRunSimulation{2, 33},
    kPrintSummary{2, 34}, kReinitialize{2, 35}, kProjectDate{2, 36}, kSecondaryPriority{2, 40}, kStopFlag{2, 41};

// Block 3: simulated time.
inline constexpr Place kStartTime{3, 0}, kEndTime{3, 6}, kNextStep{3, 12}, kLastTime{3, 18}, kTNOW{3, 24},
    kNextEventTime{3, 30}, kNextSaveTime{3, 36}, kStepTaken{3, 42};

// Block 4: discrete-event data, of which only the first field is stored.
inline constexpr Place kNumAttributes{4, 0};

// Block 5: integration controls.
inline constexpr Place kRecordDelta{5, 0}, kMaxStep{5, 6}, kMinStep{5, 12}, kStepSize{5, 18}, kNumDD{5, 24},
    kNumSS{5, 26}, kNumEquations{5, 28}, kAbsError{5, 30}, kRelError{5, 36}, kPrintDiscreteRelease{5, 42};

// Block 6: six arrays of 100 6-byte reals; Element(kSS, i) is SS(i).
inline constexpr Place kDD{6, 0}, kPrevDD{6, 600}, kSS{6, 1200}, kPrevSS{6, 1800}, kXX{6, 2400}, kPrevXX{6, 3000};
constexpr Place Element(Place array, int i) { return array + 6 * (i - 1); }

// Block 7: the state-event table, 100 records, then its counts.
namespace state_event {  // the fields of a record
inline constexpr int kEventCode = 0, kVarKind = 2, kVarIndex = 3, kDirection = 5, kThresholdKind = 6,
                     kTolerance = 7, kThreshold = 13, kBytes = 19;
}  // namespace state_event
constexpr Place StateEvent(int i) { return {7, state_event::kBytes * (i - 1)}; }
inline constexpr Place kNumStateEvents{7, 1900}, kPrintStateRelease{7, 1902}, kStateEventsExecuted{7, 1903};

// Block 8: the recording table, its counts, then 50 records.
inline constexpr Place kNumRecorded{8, 0}, kRecordAtEvents{8, 2};
namespace recorded_var {  // the fields of a record
inline constexpr int kVarKind = 0, kVarIndex = 1, kTitle = 3, kBytes = 19;
}  // namespace recorded_var
constexpr Place RecordedVar(int i) { return {8, 3 + recorded_var::kBytes * (i - 1)}; }

}  // namespace velk::block_offsets
