/*
 * Builds a constant table of rows describing SimCommon's fields and finds rows in it by name or by
 * menu key. Field works from a pointer to member: the member's type selects the element codec, the
 * element count and the value accessors, and two small loops apply the codec to each element.
 * Bytes thus leave SimCommon through a row's put and come back through its get. A row's place in
 * the table carries meaning too, since menu keys are counted from it and the run-owned bytes are
 * packed in its order.
 */
#include "sim/field_table.hpp"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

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

// Writes an integer low byte first by shifting, so the image is the same whatever the byte order
// of the machine. An int16_t of -2 becomes 0xFFFE as unsigned and is stored as FE FF; Get builds
// 0xFE | 0xFF << 8 and casts it back to -2.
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
    // The cast brings the value back to a narrow U from int, to which the shift and the OR promote
    // it.
    for (int k = 0; k < kSize; ++k) u = static_cast<U>(u | (U(i[k]) << (8 * k)));
    v = static_cast<I>(u);
  }
};
template <>
struct Codec<std::int16_t> : IntCodec<std::int16_t, FieldType::Integer> {};
// Two bytes like Integer, but with no sign: FF FF reads as 65535 here and as -1 there.
template <>
struct Codec<std::uint16_t> : IntCodec<std::uint16_t, FieldType::Word> {};
template <>
struct Codec<std::int32_t> : IntCodec<std::int32_t, FieldType::LongInt> {};
template <>
struct Codec<std::uint8_t> : IntCodec<std::uint8_t, FieldType::Byte> {};

// Any byte but 0 reads as true, and true is stored as 1, so an image byte of 255 becomes 1 when it
// is loaded and stored again.
template <>
struct Codec<bool> {
  static constexpr int kSize = 1;
  static constexpr FieldType kType = FieldType::Boolean;
  static void Put(const bool& v, std::uint8_t* o) { o[0] = v ? 1 : 0; }
  static void Get(bool& v, const std::uint8_t* i) { v = i[0] != 0; }
};

// One byte more than N: a PString<15> takes 16 bytes, which is why a RecordedVarSpec with its
// Title at offset 3 ends at 19.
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
  // The sum of the parts: 2 + 1 + 2 + 1 + 1 + 6 + 6. The fields are packed without padding,
  // VarIndex at the odd offset 3 for one, so they are coded one by one and the struct is not
  // copied whole.
  static constexpr int kSize = 19;
  static constexpr FieldType kType = FieldType::StateEvents;
  static void Put(const StateEventSpec& v, std::uint8_t* o) {
    Codec<std::int16_t>::Put(v.EventCode, o + 0);
    Codec<std::uint8_t>::Put(v.VarKind, o + 2);
    Codec<std::uint16_t>::Put(v.VarIndex, o + 3);
    Codec<std::uint8_t>::Put(v.Direction, o + 5);
    Codec<std::uint8_t>::Put(v.ThresholdKind, o + 6);
    Codec<Real>::Put(v.Tolerance, o + 7);
    // Raw in both directions: the six bytes of Threshold are copied as they stand, not decoded as
    // a number, so their bit pattern survives a load and a store.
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

// Left undefined for anything but a pointer to a member of SimCommon, so a wrong argument to Field
// or Setting fails to compile.
template <class T>
struct MemberTraits;
template <class T>
struct MemberTraits<T SimCommon::*> {
  using Type = T;
};

// A type that is not an Array1 counts as one element and At ignores its index, so Field runs the
// same loop for scalars, strings and arrays.
template <class T>
struct ArrayTraits {
  using Element = T;
  static constexpr int kCount = 1;
  static const Element& At(const T& v, int) { return v; }
  static Element& At(T& v, int) { return v; }
};
// Both bounds belong to the array, hence the + 1: bounds 100 and 1 give 100 elements. At counts
// from 0 in storage order, whatever L is.
template <class T, int H, int L>
struct ArrayTraits<Array1<T, H, L>> {
  using Element = T;
  static constexpr int kCount = H - L + 1;
  static const Element& At(const Array1<T, H, L>& v, int k) { return v.data()[k]; }
  static Element& At(Array1<T, H, L>& v, int k) { return v.data()[k]; }
};

// The value accessors of a scalar of type T: a number for a real, a whole
// number or a switch, a text for a string.
template <auto Member, class T>
struct Access {
  // Null by default. Arrays and records match neither specialisation below and keep all four
  // nulls, so a caller has to test a pointer before calling through it.
  static constexpr double (*kNumber)(const SimCommon&) = nullptr;
  static constexpr void (*kSetNumber)(SimCommon&, double) = nullptr;
  static constexpr std::string (*kText)(const SimCommon&) = nullptr;
  static constexpr void (*kSetText)(SimCommon&, std::string_view) = nullptr;
};
template <auto Member, class T>
  requires std::is_arithmetic_v<T> || std::is_same_v<T, Real>
struct Access<Member, T> : Access<Member, void> {
  static constexpr double (*kNumber)(const SimCommon&) = [](const SimCommon& s) { return static_cast<double>(s.*Member); };
  // A switch takes any value but 0 as true. A whole number loses its fraction in the cast, 2.7
  // becoming 2, and v must already lie within T's range, because the language leaves an
  // out-of-range conversion undefined.
  static constexpr void (*kSetNumber)(SimCommon&, double) = [](SimCommon& s, double v) {
    if constexpr (std::is_same_v<T, bool>)
      s.*Member = v != 0;
    else if constexpr (std::is_same_v<T, Real>)
      s.*Member = v;
    else
      s.*Member = static_cast<T>(v);
  };
};
template <auto Member, int N>
struct Access<Member, PString<N>> : Access<Member, void> {
  static constexpr std::string (*kText)(const SimCommon&) = [](const SimCommon& s) { return (s.*Member).str(); };
  static constexpr void (*kSetText)(SimCommon&, std::string_view) = [](SimCommon& s, std::string_view v) {
    s.*Member = v;
  };
};

// A setting of SimCommon that no image holds: the forms read and set it, the
// images pass it by.
template <auto Member>
constexpr FieldDescriptor Setting(const char* name) {
  using V = Access<Member, typename MemberTraits<decltype(Member)>::Type>;
  // No bytes, so size is 0 and put and get are null: code that walks the table has to check
  // Stored() before using them. For the same reason such a row must not be marked RunOwned, as
  // KeepRunOwned calls put without a check.
  return FieldDescriptor{name,        0,           0,        0,        1, FieldType::NotStored, nullptr, nullptr,
                         V::kNumber, V::kSetNumber, V::kText, V::kSetText};
}

// Member is a template argument, so the two lambdas capture nothing and convert to the plain
// function pointers the row holds. A member whose element type has no Codec fails to compile.
template <auto Member>
constexpr FieldDescriptor Field(const char* name, int block, int offset) {
  using T = typename MemberTraits<decltype(Member)>::Type;
  using A = ArrayTraits<T>;
  using C = Codec<typename A::Element>;
  using V = Access<Member, T>;
  return FieldDescriptor{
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
      V::kNumber,
      V::kSetNumber,
      V::kText,
      V::kSetText,
  };
}

using S = SimCommon;
using F = FormKind;
using K = MenuKey;
// What the menu's 13-character entry of a time holds.
constexpr double kLongestTime = 999999;
// The run takes any time, step or interval a 6-byte real holds: a run
// initialisation gives 1.0E20 itself, and the set-up check refuses a step
// that the rounding of the clock would swallow, however it came.
constexpr double kLongestRunTime = kReal48Max;
// The largest run number, and so the most runs a set-up makes.
constexpr double kMostRuns = std::numeric_limits<decltype(SimCommon::RunNumber)>::max();

// Form copies its range into runLow and runHigh, so RunRange, and CheckedOnLoad with bounds, must
// come after Form in a chain or their limits are overwritten. StartTime shows the effect: 0 to
// 999999 when typed, 0 to kLongestRunTime for a run. Inserting a row shifts the menu keys of the
// rows after it by one, so take a key from MenuKeyOf and do not store its number.
constexpr FieldDescriptor kFields[] = {
    // The set-up fields, in the order --fields lists them.
    Field<&S::UserName>("UserName", 2, 0).Form(F::Text, 0, 15).CheckedOnLoad()
        .Menu(K::Generator, 1, "User name: ...............", "Name of person running simulation.", " Your Name "),
    Field<&S::ProjectTitle>("ProjectTitle", 2, 16).Form(F::Text, 0, 15).CheckedOnLoad()
        .Menu(K::Generator, 2, "Title:     ...............", "Name of simulation.", " Project Title "),
    Field<&S::EchoInput>("EchoInput", 2, 32).Form(F::Switch, 0, 1)
        .Menu(K::Generator, 4, "Echo input:       Yes", "Print initial conditions on report."),
    Field<&S::PrintSummary>("PrintSummary", 2, 34).Form(F::Switch, 0, 1)
        .Menu(K::Generator, 5, "Print Summary:    Yes", "Print a summary report."),
    Field<&S::RunSimulation>("RunSimulation", 2, 33).Form(F::Switch, 0, 1)
        .Menu(K::Generator, 6, "Run simulation:   Yes", "Must be Yes to run simulation.  No, tests input conditions."),
    Field<&S::Reinitialize>("Reinitialize", 2, 35).Form(F::Switch, 0, 1)
        .Menu(K::Generator, 7, "Reinitialize:     Yes", "Reinitialize initial conditions before running subsequent simulations."),
    // As many runs as the run loop can number: RunNumber is a 16-bit signed
    // count, and the runs end at its largest value. A file holding more is
    // refused rather than cut short at 32767 runs.
    Field<&S::NumberOfRuns>("NumberOfRuns", 1, 4).Form(F::Count, 1, kMostRuns).CheckedOnLoad().ZeroLoads(),
    Field<&S::StartTime>("StartTime", 3, 0).Form(F::Real, 0, kLongestTime).RunRange(0, kLongestRunTime)
        .Menu(K::Continuous, 1, "Start time:     999999.999999", "Simulation starts at this point along time-line."),
    Field<&S::EndTime>("EndTime", 3, 6).Form(F::Real, 0, kLongestTime).RunRange(0, kLongestRunTime)
        .Menu(K::Continuous, 2, "End time:       999999.999999", "Stop the simulation at this point along the time-line."),
    // Not stored, and in no box of the menu (whose layout stays as it is):
    // the model's InitHook gives the default and --set another.
    Setting<&S::WarmUp>("WarmUp").Form(F::Real, 0, kLongestRunTime),
    Field<&S::NextStep>("NextStep", 3, 12).Form(F::Real, 0, kLongestTime).RunRange(0, kLongestRunTime)
        .Menu(K::Continuous, 3, "1st time step:  999999.999999", "Initial time step."),
    Field<&S::MinStep>("MinStep", 5, 12).Form(F::Real, 0, kLongestTime).RunRange(0, kLongestRunTime)
        .Menu(K::Continuous, 4, "Min. time step: 999999.999999", "Minimum allowable time step."),
    Field<&S::MaxStep>("MaxStep", 5, 6).Form(F::Real, 0, kLongestTime).RunRange(0, kLongestRunTime)
        .Menu(K::Continuous, 5, "Max. time step: 999999.999999", "Maximum allowable time step."),
    Field<&S::RecordDelta>("RecordDelta", 5, 0).Form(F::Real, 0, kLongestTime).RunRange(0, kLongestRunTime)
        .Menu(K::Continuous, 6, "Recording delta:999999.999999", "Time between recording variables."),
    // An absolute error is in the units of the variables, which may be
    // large; a relative error stays a fraction of their values, 1 at most.
    Field<&S::AbsError>("AbsError", 5, 30).Form(F::Real, 0, 1).RunRange(0, kReal48Max)
        .Menu(K::Continuous, 7, "Absolute error: 999999.999999", "Allowable absolute error during integration."),
    Field<&S::RelError>("RelError", 5, 36).Form(F::Real, 0, 1)
        .Menu(K::Continuous, 8, "Relative error: 999999.999999", "Allowable relative error during integration."),
    Field<&S::NumDD>("NumDD", 5, 24).Form(F::Count, 0, kMaxEquations).CheckedOnLoad()
        .Menu(K::Continuous, 10, "No. of d()/dt equations: 999", "Number of specified differential equations."),
    Field<&S::NumSS>("NumSS", 5, 26).Form(F::Count, 0, kMaxEquations).CheckedOnLoad()
        .Menu(K::Continuous, 11, "No. of state equations:  999", "Number of specified state equations."),
    Field<&S::NumRecorded>("NumRecorded", 8, 0).Form(F::Count, 0, kMaxRecorded).CheckedOnLoad()
        .Menu(K::Record, 1, "No. of recorded variables: 999", "Number of recorded variables."),
    Field<&S::RecordAtEvents>("RecordAtEvents", 8, 2).Form(F::Switch, 0, 1)
        .Menu(K::Record, 2, "Save values @ event times: Yes", "Record values if an event is released."),
    Field<&S::NumStateEvents>("NumStateEvents", 7, 1900).Form(F::Count, 0, kMaxStateEvents).CheckedOnLoad()
        .Menu(K::StateEvent, 1, "No. of state events: 999", "Number of events triggered because a value crossed a threshold."),
    Field<&S::PrintStateRelease>("PrintStateRelease", 7, 1902).Form(F::Switch, 0, 1)
        .Menu(K::StateEvent, 2, "Print message at state event release: Yes", ""),
    Field<&S::NumAttributes>("NumAttributes", 4, 0).Form(F::Count, 0, kMaxAttributes).CheckedOnLoad()
        .Menu(K::Discrete, 1, "No. of attributes per calendar event:   999 ", ""),
    Field<&S::SecondaryPriority>("SecondaryPriority", 2, 40).Form(F::Priority, SecondaryPriority::FIFO, SecondaryPriority::HEF).CheckedOnLoad()
        .Menu(K::Discrete, 2, "Simultaneous event priority ranking:   xxxx ", ""),
    Field<&S::PrintDiscreteRelease>("PrintDiscreteRelease", 5, 42).Form(F::Switch, 0, 1)
        .Menu(K::Discrete, 4, "Print message at discrete event release: Yes", ""),

    // The fields that only a file and the run touch.
    Field<&S::DumpEntryCount>("DumpEntryCount", 1, 0).RunOwned(),
    Field<&S::RunNumber>("RunNumber", 1, 2).RunOwned(),
    Field<&S::ProjectDate>("ProjectDate", 2, 36),
    Field<&S::StopFlag>("StopFlag", 2, 41).RunOwned(),
    Field<&S::LastTime>("LastTime", 3, 18).RunOwned(),
    Field<&S::TNOW>("TNOW", 3, 24).RunOwned(),
    Field<&S::NextEventTime>("NextEventTime", 3, 30).RunOwned(),
    Field<&S::NextSaveTime>("NextSaveTime", 3, 36).RunOwned(),
    Field<&S::StepTaken>("StepTaken", 3, 42).RunOwned(),
    Field<&S::StepSize>("StepSize", 5, 18).RunOwned(),
    Field<&S::NumEquations>("NumEquations", 5, 28).CheckedOnLoad(0, 2 * kMaxEquations),
    Field<&S::DD>("DD", 6, 0),
    Field<&S::PrevDD>("PrevDD", 6, 600).RunOwned(),
    Field<&S::SS>("SS", 6, 1200),
    Field<&S::PrevSS>("PrevSS", 6, 1800).RunOwned(),
    Field<&S::XX>("XX", 6, 2400),
    Field<&S::PrevXX>("PrevXX", 6, 3000).RunOwned(),
    Field<&S::StateEvents>("StateEvents", 7, 0),
    Field<&S::StateEventsExecuted>("StateEventsExecuted", 7, 1903).RunOwned(),
    Field<&S::RecordedVars>("RecordedVars", 8, 3),
};

}  // namespace

std::span<const FieldDescriptor> FieldTable() { return kFields; }

const FieldDescriptor* FindField(std::string_view name) {
  for (const auto& f : kFields)
    if (name == f.name) return &f;
  return nullptr;
}

// The key is worked out from the row's address, so f has to be the table's own row; a copy has
// another address. EchoInput, the third row, is at index 2 and gets 200 + 2 = 202. NumberOfRuns
// and WarmUp sit in no box and give None.
MenuKey MenuKeyOf(const FieldDescriptor& f) {
  const auto row = &f - kFields;
  if (f.box == MenuKey::None || row < 0 || row >= static_cast<std::ptrdiff_t>(std::size(kFields)))
    return MenuKey::None;
  return static_cast<MenuKey>(static_cast<int>(MenuKey::FirstField) + row);
}

// Packs the owned fields one after another in table order: DumpEntryCount at 0, RunNumber at 2,
// StopFlag at 4, LastTime at 5 and so on.
RunOwnedValues KeepRunOwned(const SimCommon& s) {
  RunOwnedValues kept;
  for (const FieldDescriptor& f : kFields)
    if (f.runOwned) {
      // Grown before put writes, and the address is taken afterwards, because resize may move the
      // buffer.
      kept.bytes.resize(kept.bytes.size() + static_cast<std::size_t>(f.size));
      f.put(s, kept.bytes.data() + kept.bytes.size() - static_cast<std::size_t>(f.size));
    }
  return kept;
}

// Walks the same rows in the same order as KeepRunOwned, which is the only thing that matches
// bytes to fields. The bytes carry no names or sizes, so kept must come from KeepRunOwned.
void RestoreRunOwned(SimCommon& s, const RunOwnedValues& kept) {
  std::size_t at = 0;
  for (const FieldDescriptor& f : kFields)
    if (f.runOwned) {
      f.get(s, kept.bytes.data() + at);
      at += static_cast<std::size_t>(f.size);
    }
}

// The inverse of MenuKeyOf. Keys below 200, such as Quit at 39, give a negative row and so
// nullptr; 209 lands on WarmUp, which no box shows, and gives nullptr as well.
const FieldDescriptor* FieldOfMenuKey(MenuKey key) {
  const long row = static_cast<long>(key) - static_cast<long>(MenuKey::FirstField);
  if (row < 0 || row >= static_cast<long>(std::size(kFields)) || kFields[row].box == MenuKey::None) return nullptr;
  return &kFields[row];
}

}  // namespace velk
