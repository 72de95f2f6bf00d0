// The byte images of SimCommon's eight blocks: where every stored field sits,
// that images survive a load unchanged, and which damaged images the range
// check refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "block_offsets.hpp"
#include "program/reset.hpp"
#include "sim/block_layout.hpp"
#include "sim/sim_common.hpp"
#include "test_names.hpp"

namespace velk {
namespace {

using Bytes = std::vector<std::uint8_t>;

using namespace block_offsets;
namespace se = state_event;
namespace rv = recorded_var;

// Each test starts and ends with ResetAll, so what one test does to the global Sim cannot reach
// the next. The tests build local SimCommon objects for nearly everything; the tiling test also
// takes an image of Sim itself.
class BlockLayout : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
};

TEST_F(BlockLayout, StoredFieldsTileEveryBlockWithoutGapsOrOverlaps) {
  int total = 0;
  // Block numbers run from 1 to 8; entry 0 of kBlockImageBytes is only a filler so that the number
  // can serve as the index.
  for (int b = 1; b <= 8; ++b) {
    std::vector<const FieldDescriptor*> fields;
    for (const FieldDescriptor* f : StoredFields())
      if (f->block == b) fields.push_back(f);
    // The walk below compares each field with the end of the one before it, so it needs the fields
    // in offset order, whatever order the layout table lists them in.
    std::sort(fields.begin(), fields.end(), [](auto* x, auto* y) { return x->offset < y->offset; });
    int next = 0;
    for (const FieldDescriptor* f : fields) {
      // An offset above next is a gap and one below it an overlap. In block 1 the fields start at
      // 0, 2 and 4, each 2 bytes long, so next goes 2, 4, 6.
      EXPECT_EQ(f->offset, next) << "block " << b << " field " << f->name;
      // Taken from the field and not added to next, so one misplaced field does not make all the
      // later ones fail as well.
      next = f->offset + f->size;
    }
    // Catches what the walk cannot see: a field missing at the end of a block, or a block with no
    // stored fields at all, which leaves next at 0.
    EXPECT_EQ(next, kBlockImageBytes[b]) << "block " << b;
    SimCommon s;
    EXPECT_EQ(BlockImage(s, b).size(), std::size_t(kBlockImageBytes[b])) << "block " << b;
    total += kBlockImageBytes[b];
  }
  // 6 + 42 + 48 + 2 + 43 + 3600 + 1905 + 953 = 6599 bytes.
  EXPECT_EQ(total, kImageBytes);
  EXPECT_EQ(FullImage(Sim).size(), std::size_t(kImageBytes));
}

// A setting that is not stored is passed by for its kind, wherever its
// block and offset would point: no image holds it and no load writes it.
TEST_F(BlockLayout, RowsThatAreNotStoredArePassedByForTheirKind) {
  const FieldDescriptor* endTime = FindField("EndTime");
  ASSERT_NE(endTime, nullptr);
  // The copy keeps the block and offset of EndTime, a place that is stored, so only the type can
  // be the reason for leaving the row out.
  FieldDescriptor unstored = *endTime;
  unstored.name = "Unstored";
  unstored.type = FieldType::NotStored;
  unstored.put = nullptr;
  unstored.get = nullptr;
  // The unstored row comes first, so a filter that merely kept the first row would fail the name
  // check below.
  const FieldDescriptor rows[] = {unstored, *endTime};
  const std::vector<const FieldDescriptor*> stored = StoredFieldsOf(rows);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_STREQ(stored[0]->name, "EndTime");
  for (const FieldDescriptor* f : StoredFields()) EXPECT_TRUE(f->Stored()) << f->name;
}

// One row of the table: a change to a single field and the bytes it must produce. The bytes may be
// fewer than the field holds; the rest of the field is then expected to stay zero, as after the 11
// bytes of UserName in its 16.
struct Placement {
  const char* what;
  std::function<void(SimCommon&)> set;
  Place at;
  Bytes bytes;
};

// Setting one field of an all-zero SimCommon changes exactly the bytes of
// that field, at its place in the image.
TEST_F(BlockLayout, EachFieldLandsAtItsOffset) {
  // A 6-byte real has its exponent byte first, biased by 129 for a fraction of 1 up to 2, then the
  // fraction from low to high, with the sign in the top bit of the last byte. So 0x81 is 2^0 =
  // 1.0, 0x80 is 2^-1 = 0.5, and 0x82 with a last byte of 0x80 is -2.0.
  const Bytes one{0x81, 0, 0, 0, 0, 0}, minusTwo{0x82, 0, 0, 0, 0, 0x80}, half{0x80, 0, 0, 0, 0, 0};
  // 1.0E20 and 1.0E-5 fill all six bytes, so a wrong byte order or rounding shows, which the round
  // values above would hide. For 1.0E20 the exponent is 0xC3 - 129 = 66, and 2^66 times about
  // 1.355 gives the value.
  const Bytes big{0xC3, 0xAC, 0xC5, 0xEB, 0x78, 0x2D}, tiny{0x70, 0x1B, 0x47, 0xAC, 0xC5, 0x27};
  // Words mostly have two different bytes, so that swapped bytes are seen: 0x0102 is stored as 02
  // 01. Array rows sit at the ends of their arrays, where an index off by one lands in a
  // neighbour: PrevSS(100) is at 1800 + 594 = 2394, just before XX at 2400. The last title has 16
  // characters and must be cut to 15, with a length byte of 15.
  const std::vector<Placement> table = {
      {"DumpEntryCount", [](SimCommon& s) { s.DumpEntryCount = 0x0102; }, kDumpEntryCount, {0x02, 0x01}},
      {"RunNumber", [](SimCommon& s) { s.RunNumber = -2; }, kRunNumber, {0xFE, 0xFF}},
      {"NumberOfRuns", [](SimCommon& s) { s.NumberOfRuns = 0xABCD; }, kNumberOfRuns, {0xCD, 0xAB}},
      {"UserName", [](SimCommon& s) { s.UserName = "---NAME---"; }, kUserName,
       {10, '-', '-', '-', 'N', 'A', 'M', 'E', '-', '-', '-'}},
      {"ProjectTitle", [](SimCommon& s) { s.ProjectTitle = "P/1"; }, kProjectTitle, {3, 'P', '/', '1'}},
      {"EchoInput", [](SimCommon& s) { s.EchoInput = true; }, kEchoInput, {1}},
      {"RunSimulation", [](SimCommon& s) { s.RunSimulation = true; }, kRunSimulation, {1}},
      {"PrintSummary", [](SimCommon& s) { s.PrintSummary = true; }, kPrintSummary, {1}},
      {"Reinitialize", [](SimCommon& s) { s.Reinitialize = true; }, kReinitialize, {1}},
      {"ProjectDate", [](SimCommon& s) { s.ProjectDate = 109573; }, kProjectDate, {0x05, 0xAC, 0x01, 0x00}},
      {"SecondaryPriority", [](SimCommon& s) { s.SecondaryPriority = 3; }, kSecondaryPriority, {3}},
      {"StopFlag", [](SimCommon& s) { s.StopFlag = true; }, kStopFlag, {1}},
      {"StartTime", [](SimCommon& s) { s.StartTime = 1.0; }, kStartTime, one},
      {"EndTime", [](SimCommon& s) { s.EndTime = 1.0E20; }, kEndTime, big},
      {"NextStep", [](SimCommon& s) { s.NextStep = 0.5; }, kNextStep, half},
      {"LastTime", [](SimCommon& s) { s.LastTime = -2.0; }, kLastTime, minusTwo},
      {"TNOW", [](SimCommon& s) { s.TNOW = 1.0; }, kTNOW, one},
      {"NextEventTime", [](SimCommon& s) { s.NextEventTime = 1.0E20; }, kNextEventTime, big},
      {"NextSaveTime", [](SimCommon& s) { s.NextSaveTime = 0.5; }, kNextSaveTime, half},
      {"StepTaken", [](SimCommon& s) { s.StepTaken = 1.0E-5; }, kStepTaken, tiny},
      {"NumAttributes", [](SimCommon& s) { s.NumAttributes = 0x0164; }, kNumAttributes, {0x64, 0x01}},
      {"RecordDelta", [](SimCommon& s) { s.RecordDelta = 1.0; }, kRecordDelta, one},
      {"MaxStep", [](SimCommon& s) { s.MaxStep = 0.5; }, kMaxStep, half},
      {"MinStep", [](SimCommon& s) { s.MinStep = -2.0; }, kMinStep, minusTwo},
      {"StepSize", [](SimCommon& s) { s.StepSize = 1.0E20; }, kStepSize, big},
      {"NumDD", [](SimCommon& s) { s.NumDD = 0x0105; }, kNumDD, {0x05, 0x01}},
      {"NumSS", [](SimCommon& s) { s.NumSS = 0x0206; }, kNumSS, {0x06, 0x02}},
      {"NumEquations", [](SimCommon& s) { s.NumEquations = -1; }, kNumEquations, {0xFF, 0xFF}},
      {"AbsError", [](SimCommon& s) { s.AbsError = 1.0E-5; }, kAbsError, tiny},
      {"RelError", [](SimCommon& s) { s.RelError = 1.0; }, kRelError, one},
      {"PrintDiscreteRelease", [](SimCommon& s) { s.PrintDiscreteRelease = true; }, kPrintDiscreteRelease, {1}},
      {"DD(1)", [](SimCommon& s) { s.DD(1) = 1.0; }, Element(kDD, 1), one},
      {"PrevDD(2)", [](SimCommon& s) { s.PrevDD(2) = 1.0; }, Element(kPrevDD, 2), one},
      {"SS(1)", [](SimCommon& s) { s.SS(1) = -2.0; }, Element(kSS, 1), minusTwo},
      {"PrevSS(100)", [](SimCommon& s) { s.PrevSS(100) = 0.5; }, Element(kPrevSS, 100), half},
      {"XX(100)", [](SimCommon& s) { s.XX(100) = 1.0; }, Element(kXX, 100), one},
      {"PrevXX(1)", [](SimCommon& s) { s.PrevXX(1) = 1.0; }, Element(kPrevXX, 1), one},
      {"PrevXX(100)", [](SimCommon& s) { s.PrevXX(100) = 1.0; }, Element(kPrevXX, 100), one},
      {"StateEvents(1).EventCode", [](SimCommon& s) { s.StateEvents(1).EventCode = -3; },
       StateEvent(1) + se::kEventCode, {0xFD, 0xFF}},
      {"StateEvents(1).VarKind", [](SimCommon& s) { s.StateEvents(1).VarKind = 2; }, StateEvent(1) + se::kVarKind, {2}},
      {"StateEvents(1).VarIndex", [](SimCommon& s) { s.StateEvents(1).VarIndex = 0x0163; },
       StateEvent(1) + se::kVarIndex, {0x63, 0x01}},
      {"StateEvents(1).Direction", [](SimCommon& s) { s.StateEvents(1).Direction = 2; },
       StateEvent(1) + se::kDirection, {2}},
      {"StateEvents(1).ThresholdKind", [](SimCommon& s) { s.StateEvents(1).ThresholdKind = 3; },
       StateEvent(1) + se::kThresholdKind, {3}},
      {"StateEvents(2).Tolerance", [](SimCommon& s) { s.StateEvents(2).Tolerance = 0.5; },
       StateEvent(2) + se::kTolerance, half},
      {"StateEvents(2).ThresholdValue", [](SimCommon& s) { s.StateEvents(2).SetThresholdValue(-2.0); },
       StateEvent(2) + se::kThreshold, minusTwo},
      {"StateEvents(100).ThresholdIndex", [](SimCommon& s) { s.StateEvents(100).SetThresholdIndex(0x0207); },
       StateEvent(100) + se::kThreshold, {0x07, 0x02}},
      {"NumStateEvents", [](SimCommon& s) { s.NumStateEvents = 0x0203; }, kNumStateEvents, {0x03, 0x02}},
      {"PrintStateRelease", [](SimCommon& s) { s.PrintStateRelease = true; }, kPrintStateRelease, {1}},
      {"StateEventsExecuted", [](SimCommon& s) { s.StateEventsExecuted = 0x0405; }, kStateEventsExecuted, {0x05, 0x04}},
      {"NumRecorded", [](SimCommon& s) { s.NumRecorded = 0x0107; }, kNumRecorded, {0x07, 0x01}},
      {"RecordAtEvents", [](SimCommon& s) { s.RecordAtEvents = true; }, kRecordAtEvents, {1}},
      {"RecordedVars(1).VarKind", [](SimCommon& s) { s.RecordedVars(1).VarKind = 1; },
       RecordedVar(1) + rv::kVarKind, {1}},
      {"RecordedVars(2).VarIndex", [](SimCommon& s) { s.RecordedVars(2).VarIndex = 0x0305; },
       RecordedVar(2) + rv::kVarIndex,
       {0x05, 0x03}},
      {"RecordedVars(2).Title", [](SimCommon& s) { s.RecordedVars(2).Title = "Plants"; }, RecordedVar(2) + rv::kTitle,
       {6, 'P', 'l', 'a', 'n', 't', 's'}},
      {"RecordedVars(50).Title", [](SimCommon& s) { s.RecordedVars(50).Title = "Solar Energy xyz"; },
       RecordedVar(50) + rv::kTitle, {15, 'S', 'o', 'l', 'a', 'r', ' ', 'E', 'n', 'e', 'r', 'g', 'y', ' ', 'x', 'y'}},
  };
  const Bytes zero(kImageBytes, 0);
  for (const Placement& p : table) {
    SimCommon s;
    // The expected image is built on zeros, so a new SimCommon must give an all-zero image, or no
    // comparison below would mean anything.
    ASSERT_EQ(FullImage(s), zero);
    p.set(s);
    Bytes want = zero;
    // TNOW, for example, is at offset 24 of block 3, which starts at 6 + 42 = 48, so its bytes go
    // to 72 in the full image.
    std::copy(p.bytes.begin(), p.bytes.end(), want.begin() + ImageAt(p.at));
    // The whole image is compared, so a setter or writer that also touches some other field fails
    // here too.
    EXPECT_EQ(FullImage(s), want) << p.what;
    const Bytes block = BlockImage(s, p.at.block);
    EXPECT_TRUE(std::equal(p.bytes.begin(), p.bytes.end(), block.begin() + p.at.offset)) << p.what;
  }
}

// Reading an image: the fields take the values their bytes stand for.
TEST_F(BlockLayout, LoadedBytesReadAsTheirFields) {
  Bytes image(kImageBytes, 0);
  // Copies bytes over the image at a place. Nothing ties their number to the size of the field, so
  // the caller must give no more than the field holds.
  auto put = [&](Place p, const Bytes& b) { std::copy(b.begin(), b.end(), image.begin() + ImageAt(p)); };
  put(kRunNumber, {0x05, 0x00});
  put(kNumberOfRuns, {0xFF, 0xFF});
  put(kProjectTitle, {2, 'X', 'Y'});
  put(kEchoInput, {0x07});  // any non-zero byte reads as true
  put(kTNOW, {0x82, 0, 0, 0, 0, 0x80});
  put(kNextEventTime, {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A});  // exponent 0: zero
  put(kNumDD, {0x05, 0x00});
  put(Element(kSS, 1), {0xC3, 0xAC, 0xC5, 0xEB, 0x78, 0x2D});
  put(StateEvent(2) + se::kTolerance, {0x70, 0x1B, 0x47, 0xAC, 0xC5, 0x27});
  put(RecordedVar(2) + rv::kTitle, {3, 'A', 'B', 'C'});
  SimCommon s;
  // Preset to a non-zero value, so that the 0.0 expected below can only come from the load.
  s.NextEventTime = 7.0;
  LoadFullImage(s, image.data(), image.size());
  EXPECT_EQ(s.RunNumber, 5);
  // NumberOfRuns is an unsigned word, so FF FF reads as 65535; in the signed RunNumber the same
  // bytes would be -1.
  EXPECT_EQ(s.NumberOfRuns, 65535);
  EXPECT_EQ(s.ProjectTitle, "XY");
  EXPECT_TRUE(s.EchoInput);
  EXPECT_FALSE(s.RunSimulation);
  EXPECT_EQ(s.TNOW, -2.0);
  EXPECT_EQ(s.NextEventTime, 0.0);
  EXPECT_EQ(s.NumDD, 5);
  // 1.0E20 has no exact 6-byte form: 5^20 needs 47 bits and the format holds 40. The _r literal
  // stands for the rounded value that the bytes hold.
  EXPECT_EQ(s.SS(1), 1.0E20_r);
  EXPECT_EQ(s.StateEvents(2).Tolerance, 1.0E-5_r);
  EXPECT_EQ(s.RecordedVars(2).Title, "ABC");
  // The system writes only 0 and 1 for a boolean.
  EXPECT_EQ(FullImage(s)[ImageAt(kEchoInput)], 1);
}

// Makes random bytes a valid image: every 6-byte real has a non-zero
// exponent byte (or is all zero), every boolean is 0 or 1. Everything else
// -- string bytes past the length, the threshold overlay -- may be anything.
void MakeValid(Bytes& image, std::mt19937& rng) {
  // A real with exponent byte 0 reads as zero whatever its other bytes are, and is written back as
  // six zeros; 00 12 34 56 78 9A would not survive. About one real in eight is made all zero, and
  // any other with a zero exponent byte gets 0x81.
  auto real = [&](Place p) {
    std::uint8_t* r = image.data() + ImageAt(p);
    if (rng() % 8 == 0)
      std::fill(r, r + 6, 0);
    else if (r[0] == 0)
      r[0] = 0x81;
  };
  // A boolean byte of 7 would load as true and come back as 1, so only the lowest bit is kept.
  auto boolean = [&](Place p) { image[ImageAt(p)] &= 1; };
  for (Place p : {kStartTime, kEndTime, kNextStep, kLastTime, kTNOW, kNextEventTime, kNextSaveTime, kStepTaken,
                  kRecordDelta, kMaxStep, kMinStep, kStepSize, kAbsError, kRelError})
    real(p);
  // The index runs past the 100 elements of DD on purpose: Element(kDD, 201) is offset 1200, which
  // is SS(1), and index 600 is offset 3594, the last six bytes of the block.
  for (int i = 1; i <= 600; ++i) real(Element(kDD, i));  // the six arrays one after the other
  // Only the tolerance is adjusted. The threshold beside it is kept as raw bytes and must survive
  // with any content, even an exponent byte of 0.
  for (int i = 1; i <= 100; ++i) real(StateEvent(i) + se::kTolerance);
  for (Place p : {kEchoInput, kRunSimulation, kPrintSummary, kReinitialize, kStopFlag, kPrintDiscreteRelease,
                  kPrintStateRelease, kRecordAtEvents})
    boolean(p);
  // Keeps the length byte within 0 to 15, what a 16-byte string field can hold. The bytes past the
  // length stay random and must come through the load too.
  image[ImageAt(kUserName)] %= 16;
  image[ImageAt(kProjectTitle)] %= 16;
  for (int i = 1; i <= 50; ++i) image[ImageAt(RecordedVar(i) + rv::kTitle)] %= 16;
}

// Valid here means only that the bytes can be written back unchanged. Counts, kinds and indexes
// stay random, so these images need not pass CheckImageRanges. The fixed seed gives the same
// twenty images in every run.
TEST_F(BlockLayout, ValidImagesSurviveALoadByteForByte) {
  std::mt19937 rng(6599);
  for (int round = 0; round < 20; ++round) {
    Bytes image(kImageBytes);
    for (auto& b : image) b = static_cast<std::uint8_t>(rng());
    MakeValid(image, rng);
    SimCommon s;
    // Old contents that the load must replace completely, including the characters left behind a
    // shorter name.
    s.SS(4) = 3.0;
    s.UserName = "someone";
    LoadFullImage(s, image.data(), image.size());
    // Stops at the first round that fails, so the message names the round to repeat.
    ASSERT_EQ(FullImage(s), image) << "round " << round;
  }
}

TEST_F(BlockLayout, LoadKeepsTheUnstoredPartOfBlock4) {
  SimCommon s;
  // These fields belong to the running simulation and are in no image. They get non-zero values
  // because the image is zero nearly everywhere, so a load that reached them would wipe them.
  s.Attributes(3) = 2.0;
  s.EventsExecuted = 4;
  s.nsim = 2;
  s.EventsScheduled = 9;
  Bytes image(kImageBytes, 0);
  // Sets the low byte of the word at 6 + 42 + 48 = 96; the high byte stays 0, which gives 7.
  image[ImageAt(kNumAttributes)] = 7;
  LoadFullImage(s, image.data(), image.size());
  EXPECT_EQ(s.NumAttributes, 7);
  EXPECT_EQ(s.Attributes(3), 2.0);
  EXPECT_EQ(s.EventsExecuted, 4);
  EXPECT_EQ(s.nsim, 2);
  EXPECT_EQ(s.EventsScheduled, 9);
}

// The last six bytes of a state-event record are one constant for threshold
// kind 3, and a word index followed by four free bytes for kinds 0 to 2.
TEST_F(BlockLayout, ThresholdValueAndIndexShareTheirBytes) {
  StateEventSpec e;
  e.ThresholdKind = 3;
  e.SetThresholdValue(1.0E20);
  // The index is the first two of the six bytes, low byte first: 1.0E20 begins C3 AC, which reads
  // as 0xACC3.
  EXPECT_EQ(e.ThresholdIndex(), 0xACC3);
  e.SetThresholdIndex(5);
  EXPECT_EQ(e.ThresholdIndex(), 5);
  // Setting the index replaces only its own two bytes; the last four still belong to 1.0E20.
  EXPECT_EQ(e.Threshold, (Real48Bytes{0x05, 0x00, 0xC5, 0xEB, 0x78, 0x2D}));
  e.SetThresholdValue(-2.0);
  EXPECT_EQ(e.ThresholdIndex(), 0x0082);
  EXPECT_EQ(e.ThresholdValue(), -2.0);

  // An index whose low byte is 0 would read as a zero constant; the bytes
  // must still come through a load untouched.
  SimCommon s;
  s.StateEvents(1).ThresholdKind = 1;
  s.StateEvents(1).SetThresholdIndex(0x0100);
  // Marks one of the four free bytes, to show that a load keeps them as well as the index.
  s.StateEvents(1).Threshold[2] = 0xEE;
  const Bytes image = FullImage(s);
  // Block 7 starts at 3741 and the threshold is 13 bytes into the record, so this is byte 3754.
  const int threshold = ImageAt(StateEvent(1) + se::kThreshold);
  EXPECT_EQ(Bytes(image.begin() + threshold, image.begin() + threshold + 6), (Bytes{0x00, 0x01, 0xEE, 0, 0, 0}));
  SimCommon t;
  LoadFullImage(t, image.data(), image.size());
  EXPECT_EQ(t.StateEvents(1).ThresholdIndex(), 0x0100);
  EXPECT_EQ(FullImage(t), image);
}

// Every field set in one object differs from the other, so each check shows which side a value
// came from. The cut falls inside TNOW, to show that the load works by bytes and not by whole
// fields.
TEST_F(BlockLayout, AShortImageReplacesOnlyTheBytesItHolds) {
  SimCommon from;
  from.RunNumber = 4;
  from.UserName = "loaded";
  from.TNOW = -2.0;     // 82 00 00 00 00 80
  from.EndTime = 0.5;
  SimCommon s;
  s.RunNumber = 9;
  s.TNOW = 1.0;         // 81 00 00 00 00 00
  s.NextEventTime = 3.0;
  s.NumDD = 6;
  const Bytes image = FullImage(from);
  // Up to and including the first byte of TNOW.
  const std::size_t cut = ImageAt(kTNOW) + 1;
  // Taken before the load, as the bytes past the cut must still equal these afterwards.
  const Bytes before = FullImage(s);
  LoadFullImage(s, image.data(), cut);
  EXPECT_EQ(s.RunNumber, 4);
  EXPECT_EQ(s.UserName, "loaded");
  EXPECT_EQ(s.EndTime, 0.5);
  // Only 82 arrives, in front of the old 00 00 00 00 00. The sign of -2.0 is in the sixth byte,
  // past the cut, so the result is positive.
  EXPECT_EQ(s.TNOW, 2.0);  // the new exponent byte with the old fraction and sign
  EXPECT_EQ(s.NextEventTime, 3.0);
  EXPECT_EQ(s.NumDD, 6);
  const Bytes after = FullImage(s);
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + cut, image.begin()));
  EXPECT_TRUE(std::equal(after.begin() + cut, after.end(), before.begin() + cut));

  // An empty image (a file holding only the signature) changes nothing.
  LoadFullImage(s, image.data(), 0);
  EXPECT_EQ(FullImage(s), after);
  // The data pointer of an empty vector may be null, so this also covers a load of no bytes from a
  // null pointer.
  const Bytes none;
  LoadFullImage(s, none.data(), none.size());
  EXPECT_EQ(FullImage(s), after);
}

// A valid set-up with two state events and three recorded columns in use.
SimCommon ValidSetUp() {
  // The base for the damage table, which relies on these values: the counts of 100 are the highest
  // accepted, and two events and three columns in use decide which rows count as past the end.
  SimCommon s;
  s.UserName = "---NAME---";
  s.NumDD = 100;
  s.NumSS = 100;
  s.NumEquations = 200;
  s.NumAttributes = 100;
  s.SecondaryPriority = 3;
  s.NumStateEvents = 2;
  for (int i = 1; i <= 2; ++i) {
    StateEventSpec& e = s.StateEvents(i);
    e.VarKind = 1;
    e.VarIndex = 100;
    e.Direction = 2;
    // With kind 0 the threshold bytes are an index, which is what lets the table damage it with
    // 101.
    e.ThresholdKind = 0;
    e.SetThresholdIndex(100);
  }
  s.NumRecorded = 3;
  // Starts at 2 because column 1 is the time column, whose kind and index are not checked; it is
  // left all zero.
  for (int i = 2; i <= 3; ++i) {
    s.RecordedVars(i).VarKind = 2;
    s.RecordedVars(i).VarIndex = 1;
    // Exactly 15 characters, the longest title that fits.
    s.RecordedVars(i).Title = "fifteen chars..";
  }
  return s;
}

// One way to alter the valid image. The bytes are laid down from the given place and may run over
// several neighbouring fields: {9, 0xFF, 0xFF} at a VarKind also replaces the two-byte VarIndex
// after it.
struct Damage {
  const char* what;
  Place at;
  Bytes bytes;
  bool refused;
  // GoogleTest finds this through the type and prints the description when a case fails, in place
  // of a dump of the object's bytes.
  friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }
};

// BlockLayout is a plain fixture, so the parameter interface has to be added here; the resets
// around each test are inherited.
class ImageRanges : public BlockLayout, public ::testing::WithParamInterface<Damage> {};

TEST_P(ImageRanges, RefusesOnlyWhatARunCannotTake) {
  const Damage& d = GetParam();
  const SimCommon good = ValidSetUp();
  // The undamaged set-up must pass, so that a refusal below can only come from the damage. The
  // message dereferences the result only when the assertion has failed, and then it holds a value.
  ASSERT_FALSE(CheckImageRanges(good).has_value()) << *CheckImageRanges(good);
  Bytes image = FullImage(good);
  // The damage is done to the bytes and goes through a load, as it would from a file. NumDD 101
  // puts 65 00 at byte 98 + 24 = 122. The load itself refuses nothing; the check on the loaded
  // object does.
  std::copy(d.bytes.begin(), d.bytes.end(), image.begin() + ImageAt(d.at));
  SimCommon s;
  LoadFullImage(s, image.data(), image.size());
  EXPECT_EQ(CheckImageRanges(s).has_value(), d.refused) << d.what;
}


// Most refused cases go one step past a limit, and the accepted ones show where checking ends:
// rows past the counts, the time column, and index bytes under a constant threshold. The last case
// writes 13 bytes from ThresholdKind on: the kind, six of tolerance and six of threshold, up to
// the end of the 19-byte record.
INSTANTIATE_TEST_SUITE_P(
    Damaged, ImageRanges,
    ::testing::Values(
        Damage{"NumDD 101", kNumDD, {101, 0}, true}, Damage{"NumDD -1", kNumDD, {0xFF, 0xFF}, true},
        Damage{"NumSS 101", kNumSS, {101, 0}, true}, Damage{"NumAttributes 101", kNumAttributes, {101, 0}, true},
        Damage{"NumStateEvents 101", kNumStateEvents, {101, 0}, true},
        Damage{"NumStateEvents -1", kNumStateEvents, {0xFF, 0xFF}, true},
        Damage{"NumRecorded 51",
               kNumRecorded, {51, 0}, true}, Damage{"NumRecorded -1", kNumRecorded, {0xFF, 0xFF}, true},
        Damage{"UserName length 16",
               kUserName, {16}, true}, Damage{"ProjectTitle length 255", kProjectTitle, {255}, true},
        Damage{"RecordedVars(2).Title length 16", RecordedVar(2) + rv::kTitle, {16}, true},
        Damage{"SecondaryPriority 4", kSecondaryPriority, {4}, true},
        Damage{"StateEvents(2).VarKind 4", StateEvent(2) + se::kVarKind, {4}, true},
        Damage{"StateEvents(2).VarIndex 101", StateEvent(2) + se::kVarIndex, {101, 0}, true},
        Damage{"StateEvents(2).Direction 3", StateEvent(2) + se::kDirection, {3}, true},
        Damage{"StateEvents(2).ThresholdKind 4", StateEvent(2) + se::kThresholdKind, {4}, true},
        Damage{"StateEvents(2).ThresholdIndex 101", StateEvent(2) + se::kThreshold, {101, 0}, true},
        Damage{"RecordedVars(2).VarKind 3", RecordedVar(2) + rv::kVarKind, {3}, true},
        Damage{"RecordedVars(3).VarIndex 101", RecordedVar(3) + rv::kVarIndex, {101, 0}, true},
        // Accepted: values at the ends of their ranges, and bytes no run reads.
        // An untouched row (all zero bytes) loads; a run that reaches it stops then.
        Damage{"StateEvents(2).ThresholdIndex 0", StateEvent(2) + se::kThreshold, {0, 0}, false},
        Damage{"NumRecorded 50", kNumRecorded, {50, 0}, false}, Damage{"NumDD 0", kNumDD, {0, 0}, false},
        Damage{"UserName length 15", kUserName, {15}, false},
        Damage{"RecordedVars(1), the time column, kind 9", RecordedVar(1) + rv::kVarKind, {9, 0xFF, 0xFF}, false},
        Damage{"RecordedVars(4) kind 7 past NumRecorded", RecordedVar(4) + rv::kVarKind, {7, 0xFF, 0xFF}, false},
        Damage{"StateEvents(3) kind 9 past NumStateEvents", StateEvent(3) + se::kVarKind, {9, 0xFF, 0xFF, 9, 9}, false},
        // Kind 3 is the run's own illegal-variable error, not a damaged file.
        Damage{"StateEvents(2).VarKind 3", StateEvent(2) + se::kVarKind, {3}, false},
        // A constant threshold (kind 3) of 0 has index bytes 0.
        Damage{"StateEvents(2) constant threshold 0",
               StateEvent(2) + se::kThresholdKind, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false}),
    test_names::ByWhat{});

}  // namespace
}  // namespace velk
