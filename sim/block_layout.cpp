#include "sim/block_layout.hpp"

#include <algorithm>
#include <cstring>

namespace velk {

namespace {

// Codecs: the image form of each C++ type that a stored field has.
template <class T>
struct Codec;

template <>
struct Codec<Real> {
  static constexpr int kSize = 6;
  static constexpr FieldType kType = FieldType::Real48;
  static void Put(const Real& v, std::uint8_t* o) {
    const Real48Bytes b = EncodeReal48(v);
    std::memcpy(o, b.data(), 6);
  }
  static void Get(Real& v, const std::uint8_t* i) { v = DecodeReal48(i); }
};

template <class I, FieldType T>
struct IntCodec {
  static constexpr int kSize = sizeof(I);
  static constexpr FieldType kType = T;
  static void Put(const I& v, std::uint8_t* o) {
    using U = std::make_unsigned_t<I>;
    const U u = static_cast<U>(v);
    for (int k = 0; k < kSize; ++k) o[k] = static_cast<std::uint8_t>(u >> (8 * k));
  }
  static void Get(I& v, const std::uint8_t* i) {
    using U = std::make_unsigned_t<I>;
    U u = 0;
    for (int k = 0; k < kSize; ++k) u = static_cast<U>(u | (U(i[k]) << (8 * k)));
    v = static_cast<I>(u);
  }
};
template <>
struct Codec<std::int16_t> : IntCodec<std::int16_t, FieldType::Integer> {};
template <>
struct Codec<std::uint16_t> : IntCodec<std::uint16_t, FieldType::Word> {};
template <>
struct Codec<std::int32_t> : IntCodec<std::int32_t, FieldType::LongInt> {};
template <>
struct Codec<std::uint8_t> : IntCodec<std::uint8_t, FieldType::Byte> {};

template <>
struct Codec<bool> {
  static constexpr int kSize = 1;
  static constexpr FieldType kType = FieldType::Boolean;
  static void Put(const bool& v, std::uint8_t* o) { o[0] = v ? 1 : 0; }
  static void Get(bool& v, const std::uint8_t* i) { v = i[0] != 0; }
};

template <int N>
struct Codec<PString<N>> {
  static constexpr int kSize = N + 1;
  static constexpr FieldType kType = FieldType::String;
  static void Put(const PString<N>& v, std::uint8_t* o) { v.ToImage(o); }
  static void Get(PString<N>& v, const std::uint8_t* i) { v.FromImage(i); }
};

// A record's fields, each with its offset inside the record.
template <>
struct Codec<StateEventSpec> {
  static constexpr int kSize = 19;
  static constexpr FieldType kType = FieldType::StateEvents;
  static void Put(const StateEventSpec& v, std::uint8_t* o) {
    Codec<std::int16_t>::Put(v.EventCode, o + 0);
    Codec<std::uint8_t>::Put(v.VarKind, o + 2);
    Codec<std::uint16_t>::Put(v.VarIndex, o + 3);
    Codec<std::uint8_t>::Put(v.Direction, o + 5);
    Codec<std::uint8_t>::Put(v.ThresholdKind, o + 6);
    Codec<Real>::Put(v.Tolerance, o + 7);
    std::memcpy(o + 13, v.Threshold.data(), 6);
  }
  static void Get(StateEventSpec& v, const std::uint8_t* i) {
    Codec<std::int16_t>::Get(v.EventCode, i + 0);
    Codec<std::uint8_t>::Get(v.VarKind, i + 2);
    Codec<std::uint16_t>::Get(v.VarIndex, i + 3);
    Codec<std::uint8_t>::Get(v.Direction, i + 5);
    Codec<std::uint8_t>::Get(v.ThresholdKind, i + 6);
    Codec<Real>::Get(v.Tolerance, i + 7);
    std::memcpy(v.Threshold.data(), i + 13, 6);
  }
};

template <>
struct Codec<RecordedVarSpec> {
  static constexpr int kSize = 19;
  static constexpr FieldType kType = FieldType::RecordedVars;
  static void Put(const RecordedVarSpec& v, std::uint8_t* o) {
    Codec<std::uint8_t>::Put(v.VarKind, o + 0);
    Codec<std::uint16_t>::Put(v.VarIndex, o + 1);
    Codec<PString<15>>::Put(v.Title, o + 3);
  }
  static void Get(RecordedVarSpec& v, const std::uint8_t* i) {
    Codec<std::uint8_t>::Get(v.VarKind, i + 0);
    Codec<std::uint16_t>::Get(v.VarIndex, i + 1);
    Codec<PString<15>>::Get(v.Title, i + 3);
  }
};

template <class T>
struct MemberTraits;
template <class T>
struct MemberTraits<T SimCommon::*> {
  using Type = T;
};

template <class T>
struct ArrayTraits {
  using Element = T;
  static constexpr int kCount = 1;
  static const Element& At(const T& v, int) { return v; }
  static Element& At(T& v, int) { return v; }
};
template <class T, int H, int L>
struct ArrayTraits<Array1<T, H, L>> {
  using Element = T;
  static constexpr int kCount = H - L + 1;
  static const Element& At(const Array1<T, H, L>& v, int k) { return v.data()[k]; }
  static Element& At(Array1<T, H, L>& v, int k) { return v.data()[k]; }
};

template <auto Member>
FieldLayout Field(const char* name, int block, int offset) {
  using T = typename MemberTraits<decltype(Member)>::Type;
  using A = ArrayTraits<T>;
  using C = Codec<typename A::Element>;
  return FieldLayout{
      name,
      block,
      offset,
      C::kSize * A::kCount,
      A::kCount,
      C::kType,
      [](const SimCommon& s, std::uint8_t* o) {
        for (int k = 0; k < A::kCount; ++k) C::Put(A::At(s.*Member, k), o + k * C::kSize);
      },
      [](SimCommon& s, const std::uint8_t* i) {
        for (int k = 0; k < A::kCount; ++k) C::Get(A::At(s.*Member, k), i + k * C::kSize);
      },
  };
}

std::vector<FieldLayout> MakeLayout() {
  using S = SimCommon;
  return {
      Field<&S::DumpEntryCount>("DumpEntryCount", 1, 0),
      Field<&S::RunNumber>("RunNumber", 1, 2),
      Field<&S::NumberOfRuns>("NumberOfRuns", 1, 4),

      Field<&S::UserName>("UserName", 2, 0),
      Field<&S::ProjectTitle>("ProjectTitle", 2, 16),
      Field<&S::EchoInput>("EchoInput", 2, 32),
      Field<&S::RunSimulation>("RunSimulation", 2, 33),
      Field<&S::PrintSummary>("PrintSummary", 2, 34),
      Field<&S::Reinitialize>("Reinitialize", 2, 35),
      Field<&S::ProjectDate>("ProjectDate", 2, 36),
      Field<&S::SecondaryPriority>("SecondaryPriority", 2, 40),
      Field<&S::StopFlag>("StopFlag", 2, 41),

      Field<&S::StartTime>("StartTime", 3, 0),
      Field<&S::EndTime>("EndTime", 3, 6),
      Field<&S::NextStep>("NextStep", 3, 12),
      Field<&S::LastTime>("LastTime", 3, 18),
      Field<&S::TNOW>("TNOW", 3, 24),
      Field<&S::NextEventTime>("NextEventTime", 3, 30),
      Field<&S::NextSaveTime>("NextSaveTime", 3, 36),
      Field<&S::StepTaken>("StepTaken", 3, 42),

      Field<&S::NumAttributes>("NumAttributes", 4, 0),

      Field<&S::RecordDelta>("RecordDelta", 5, 0),
      Field<&S::MaxStep>("MaxStep", 5, 6),
      Field<&S::MinStep>("MinStep", 5, 12),
      Field<&S::StepSize>("StepSize", 5, 18),
      Field<&S::NumDD>("NumDD", 5, 24),
      Field<&S::NumSS>("NumSS", 5, 26),
      Field<&S::NumEquations>("NumEquations", 5, 28),
      Field<&S::AbsError>("AbsError", 5, 30),
      Field<&S::RelError>("RelError", 5, 36),
      Field<&S::PrintDiscreteRelease>("PrintDiscreteRelease", 5, 42),

      Field<&S::DD>("DD", 6, 0),
      Field<&S::PrevDD>("PrevDD", 6, 600),
      Field<&S::SS>("SS", 6, 1200),
      Field<&S::PrevSS>("PrevSS", 6, 1800),
      Field<&S::XX>("XX", 6, 2400),
      Field<&S::PrevXX>("PrevXX", 6, 3000),

      Field<&S::StateEvents>("StateEvents", 7, 0),
      Field<&S::NumStateEvents>("NumStateEvents", 7, 1900),
      Field<&S::PrintStateRelease>("PrintStateRelease", 7, 1902),
      Field<&S::StateEventsExecuted>("StateEventsExecuted", 7, 1903),

      Field<&S::NumRecorded>("NumRecorded", 8, 0),
      Field<&S::RecordAtEvents>("RecordAtEvents", 8, 2),
      Field<&S::RecordedVars>("RecordedVars", 8, 3),
  };
}

int BlockStart(int block) {
  int at = 0;
  for (int b = 1; b < block; ++b) at += kStoredBytes[b - 1];
  return at;
}

}  // namespace

const std::vector<FieldLayout>& StoredFields() {
  static const std::vector<FieldLayout> layout = MakeLayout();
  return layout;
}

const FieldLayout* FindField(const std::string& name) {
  for (const auto& f : StoredFields())
    if (name == f.name) return &f;
  return nullptr;
}

std::vector<std::uint8_t> BlockImage(const SimCommon& s, int block) {
  std::vector<std::uint8_t> out(kStoredBytes.at(block - 1), 0);
  for (const auto& f : StoredFields())
    if (f.block == block) f.put(s, out.data() + f.offset);
  return out;
}

std::vector<std::uint8_t> FullImage(const SimCommon& s) {
  std::vector<std::uint8_t> out;
  out.reserve(kStoredTotal);
  for (int b = 1; b <= kNumBlocks; ++b) {
    const auto img = BlockImage(s, b);
    out.insert(out.end(), img.begin(), img.end());
  }
  return out;
}

void LoadFullImage(SimCommon& s, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image = FullImage(s);
  if (size != 0) std::memcpy(image.data(), data, std::min<std::size_t>(size, image.size()));
  for (const auto& f : StoredFields()) f.get(s, image.data() + BlockStart(f.block) + f.offset);
}

std::optional<std::string> CheckImageRanges(const SimCommon& s) {
  // Each message names the field as the model's code writes it, its value
  // and what is allowed.
  auto range = [](const std::string& field, long v, long lo, long hi) -> std::optional<std::string> {
    if (v >= lo && v <= hi) return std::nullopt;
    return field + " is " + std::to_string(v) + ": " + std::to_string(lo) + " to " + std::to_string(hi);
  };
  auto text = [](const std::string& field, int length) -> std::optional<std::string> {
    if (length <= 15) return std::nullopt;
    return field + " is " + std::to_string(length) + " characters long: at most 15";
  };
  std::optional<std::string> bad;
  if ((bad = text("UserName", s.UserName.RawLength())) || (bad = text("ProjectTitle", s.ProjectTitle.RawLength())) ||
      (bad = range("SecondaryPriority", s.SecondaryPriority, 0, 3)) ||
      (bad = range("NumAttributes", s.NumAttributes, 0, kMaxAttributes)) ||
      (bad = range("NumDD", s.NumDD, 0, kMaxEquations)) || (bad = range("NumSS", s.NumSS, 0, kMaxEquations)) ||
      (bad = range("NumEquations", s.NumEquations, 0, 2 * kMaxEquations)) ||
      (bad = range("NumStateEvents", s.NumStateEvents, 0, kMaxStateEvents)) ||
      (bad = range("NumRecorded", s.NumRecorded, 0, kMaxRecorded)))
    return bad;
  for (int i = 1; i <= s.NumStateEvents; ++i) {
    const StateEventSpec& e = s.StateEvents(i);
    const std::string at = "StateEvents(" + std::to_string(i) + ").";
    // Index 0 is what an untouched row holds: a set-up saved with such rows
    // still loads, and the check before a run (CheckSetup) refuses it there.
    if ((bad = range(at + "VarKind", e.VarKind, 0, 3)) || (bad = range(at + "VarIndex", e.VarIndex, 0, kMaxEquations)) ||
        (bad = range(at + "Direction", e.Direction, 0, 2)) || (bad = range(at + "ThresholdKind", e.ThresholdKind, 0, 3)) ||
        (e.ThresholdKind < 3 && (bad = range(at + "ThresholdIndex", e.ThresholdIndex(), 0, kMaxEquations))))
      return bad;
  }
  for (int i = 2; i <= kMaxRecorded; ++i) {
    const RecordedVarSpec& r = s.RecordedVars(i);
    const std::string at = "RecordedVars(" + std::to_string(i) + ").";
    if ((bad = text(at + "Title", r.Title.RawLength()))) return bad;
    if (i > s.NumRecorded) continue;
    if ((bad = range(at + "VarKind", r.VarKind, 0, 2)) || (bad = range(at + "VarIndex", r.VarIndex, 0, kMaxEquations)))
      return bad;
  }
  return std::nullopt;
}

}  // namespace velk
