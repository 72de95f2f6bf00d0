#include "calendar/event_calendar.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>
#include <utility>
#include <vector>

#include "base/memory_budget.hpp"
#include "base/program_reset.hpp"
#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "sim/processor_error.hpp"
#include "sim/processor_notice.hpp"

namespace velk {

namespace {

EventCalendar& Calendar() { return *Sim.CalendarPtr; }

// Sets to zero the places that may hold a value at a release: the first
// `written` of them (rounded up to an even count) when the caller knows that
// no others were written, else all 100. Compilers turn a plain fill into a
// string instruction that is slow for a block of this size; stores of two
// places at a time are not. The option is GCC's; clang has no such
// attribute and would only warn.
#if defined(__GNUC__) && !defined(__clang__)
#define VELK_NO_LOOP_PATTERNS __attribute__((optimize("no-tree-loop-distribute-patterns")))
#else
#define VELK_NO_LOOP_PATTERNS
#endif
VELK_NO_LOOP_PATTERNS void ClearAttributes(AttributeArray& attributes, int written) {
  double* p = &attributes.data()->value_ref();
  const int n = written >= 0 && written < kMaxAttributes ? (written + 1) & ~1 : kMaxAttributes;
#if defined(__SSE2__)
  const __m128d zero = _mm_setzero_pd();
  for (int i = 0; i < n; i += 2) _mm_storeu_pd(p + i, zero);
#else
  for (int i = 0; i < n; ++i) p[i] = 0.0;
#endif
}

}  // namespace

std::uint32_t ScheduleEntry(std::int16_t code, double dt, std::span<const double> attributes) {
  SimCommon& s = Sim;
  const double now = s.TNOW;
  // A delay that is not a number cannot be placed in time either.
  if (!(dt >= 0) || std::isnan(now + dt)) ERRORREPORT(kErrNegativeDelay);
  const std::uint32_t i = EventCalendar::MakeEntry();
  CalendarEntry* e = EventCalendar::EntryAt(i);
  if (!e->ChargeNew()) {
    EventCalendar::DestroyEntry(i);
    ERRORREPORT(kErrNoRoomForEvent);
  }
  e->EventCode = code;
  // The time as the entry keeps it (a 6-byte real, never a NaN here), so
  // that the index gets it without reading it back. TNOW, a Real, is a
  // 6-byte real already and no NaN either.
  const double xTime = Round48(now + dt);
  e->XTime.Set(packed_real::PackNumber(xTime));
  e->STime.Set(packed_real::PackNumber(now));
  // The first node holds the highest-numbered attribute. Two attributes,
  // the common case, are put on in one step.
  if (attributes.size() == 2) {
    if (!e->AppendTwoAttributes(attributes[1], attributes[0])) {
      EventCalendar::DestroyEntry(i);
      ERRORREPORT(kErrNoRoomForAttributes);
    }
  } else {
    for (std::size_t k = attributes.size(); k-- > 0;) {
      if (!e->AppendAttribute(attributes[k])) {
        EventCalendar::DestroyEntry(i);
        ERRORREPORT(kErrNoRoomForAttributes);
      }
    }
  }
  Calendar().AppendIndex(i, xTime);
  ++s.EventsScheduled;
  return i;
}

void SCHEDUL(std::int16_t code, double dt, std::span<const double> attributes) {
  ScheduleEntry(code, dt, attributes);
}

void SCHEDUL(std::int16_t code, double dt, std::initializer_list<double> attributes) {
  SCHEDUL(code, dt, std::span<const double>(attributes.begin(), attributes.size()));
}

namespace {

// Two nodes kept inside the entry into places a and a - 1 (2 <= a <= 100).
void RecoverTwo(const AttributeList& list, AttributeArray& attributes, int a) {
  double first, second;
  list.TwoValues(first, second);
  Real* p = attributes.data() + (a - AttributeArray::kLow);
  p[0].value_ref() = first;
  p[-1].value_ref() = second;
}

bool TwoWanted(const AttributeList& list, int a) { return list.TwoInside() && a >= 2 && a <= kMaxAttributes; }

bool gUseIndex = true;

// The count of entries at the earliest time saturates at the largest 16-bit
// value, which still tells the ranking that there are too many.
void Note(long& n, CalendarEntry* e) {
  if (n < INT16_MAX) ++n;
  if (n <= kMaxSimultaneous) Sim.SimultaneousEvents(n) = e;
}

}  // namespace

void UseCalendarIndex(bool on) { gUseIndex = on; }
bool CalendarIndexInUse() { return gUseIndex; }

namespace {

// What the last look at an indexed calendar found, when it found at most one
// entry: the executive looks again after every batch of releases and at the
// next step, with nothing changed between.
struct LastLook {
  const EventCalendar* calendar = nullptr;
  std::uint64_t changes = 0;
  double best = 0;
  CalendarEntry* only = nullptr;  // when one entry was found
};
LastLook gLastLook;

}  // namespace

void NEXTEVENTS(Real& t) {
  SimCommon& s = Sim;
  long n = 0;
  double best = 1.0E11_r;
  EventCalendar& c = Calendar();
  if (c.Indexed()) {
    LastLook& last = gLastLook;
    if (last.calendar == &c && last.changes == EventCalendar::Changes()) {
      n = last.only != nullptr ? 1 : 0;
      if (n == 1) s.SimultaneousEvents(1) = last.only;
      s.nsim = static_cast<std::int16_t>(n);
      t.value_ref() = last.best;  // a 6-byte real already
      return;
    }
    // The index gives the entries in order of time and, among equal times,
    // in calendar order: the same result as the scan below.
    EntryHeap& index = c.Index();
    if (!index.empty() && index.TopTime() <= best) {
      best = index.TopTime();
      index.ForEachAtTop([&](std::uint32_t i) {
        // The entries found are the ones taken off next.
        __builtin_prefetch(entry_pool::Storage(i), 1);
        Note(n, EventCalendar::EntryAt(i));
      });
    }
    if (n <= 1) last = {&c, EventCalendar::Changes(), best, n == 1 ? s.SimultaneousEvents(1) : nullptr};
  } else {
    c.ForEach([&](CalendarEntry* e) {
      if (e->XTime < best) {
        best = e->XTime;
        n = 0;
      }
      if (e->XTime == best) Note(n, e);
    });
  }
  s.nsim = static_cast<std::int16_t>(n);
  t.value_ref() = best;  // an event time or 1.0E11: a 6-byte real already
}

void SORT(int ranking) {
  SimCommon& s = Sim;
  if (s.nsim > kMaxSimultaneous) {
    RaiseProcessorError(kErrTooManySimultaneous);
  }
  const int n = s.nsim;
  std::vector<std::pair<CalendarEntry*, double>> pairs;
  pairs.reserve(n);
  for (int i = 1; i <= n; ++i) {
    CalendarEntry* e = s.SimultaneousEvents(i);
    pairs.emplace_back(e, ranking <= SecondaryPriority::LIFO ? double(e->STime) : double(e->EventCode));
  }
  auto outOfOrder = [ranking](double kj, double kk) {
    switch (ranking) {
      case SecondaryPriority::FIFO: return kj > kk;
      case SecondaryPriority::LIFO: return kj < kk;
      case SecondaryPriority::LEF: return kj > kk;
      case SecondaryPriority::HEF: return kj < kk;
      default: return false;
    }
  };
  for (int j = 0; j < n - 1; ++j)
    for (int k = j + 1; k < n; ++k)
      if (outOfOrder(pairs[j].second, pairs[k].second)) std::swap(pairs[j], pairs[k]);
  for (int i = 1; i <= n; ++i) s.SimultaneousEvents(i) = pairs[i - 1].first;
}

void REMOVE(CalendarEntry* e, std::int16_t& code, AttributeArray& attributes) {
  int written = kMaxAttributes;
  REMOVE(e, code, attributes, written);
}

void REMOVE(CalendarEntry* e, std::int16_t& code, AttributeArray& attributes, int& written) {
  if (e == nullptr) {
    RaiseProcessorError(kErrRemoveNil);
  }
  ClearAttributes(attributes, written);
  EventCalendar& c = Calendar();
  const std::uint32_t i = c.IndexOnList(e);
  if (i != EventCalendar::kNone) c.Unlink(i);
  code = e->EventCode;
  written = 0;
  const AttributeList list = e->AttrList();
  const int a = Sim.NumAttributes;
  if (TwoWanted(list, a)) {
    RecoverTwo(list, attributes, a);
    written = a;
  } else if (!list.empty()) {
    RECOVERATTRIBUTES(list, attributes);
    written = std::min<int>(Sim.NumAttributes, kMaxAttributes);
  }
  if (i != EventCalendar::kNone)
    EventCalendar::DestroyEntry(i);
  else
    delete e;
}

void RECOVERATTRIBUTES(const AttributeList& list, AttributeArray& attributes) {
  int a = Sim.NumAttributes;
  // Two nodes inside the entry, both wanted: unpacked together, into places
  // a and a - 1, which lie within the array.
  if (TwoWanted(list, a)) {
    RecoverTwo(list, attributes, a);
    return;
  }
  const std::uint32_t n = list.Count();
  std::uint32_t k = 0;
  for (; k < n && a > 0; ++k, --a) attributes(a) = list.Value(k);
  if (k < n) ProcessorNotice(kErrTooManyAttributes);
}

void ResetCalendar() {
  delete Sim.CalendarPtr;
  Sim.CalendarPtr = nullptr;
  CalendarMade = false;
  Heap.Reset();
  gUseIndex = true;
}

namespace {
// Back as at program start: no calendar.
const ResetAtProgramStart kResetAtStart{ResetOrder::kCalendar, [] { ResetCalendar(); }};
}  // namespace

}  // namespace velk
