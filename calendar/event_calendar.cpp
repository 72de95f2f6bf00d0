#include "calendar/event_calendar.hpp"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>
#include <utility>
#include <vector>

#include "base/memory_budget.hpp"
#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "sim/processor_error.hpp"
#include "sim/processor_notice.hpp"

namespace velk {

namespace {

EventCalendar& Calendar() { return *Sim.CalendarPtr; }

// Sets the 100 places to zero at every release. Compilers turn a plain fill
// into a string instruction that is slow for a block of this size; stores of
// two places at a time are not. The option is GCC's; clang has no such
// attribute and would only warn.
#if defined(__GNUC__) && !defined(__clang__)
#define VELK_NO_LOOP_PATTERNS __attribute__((optimize("no-tree-loop-distribute-patterns")))
#else
#define VELK_NO_LOOP_PATTERNS
#endif
VELK_NO_LOOP_PATTERNS void ClearAttributes(AttributeArray& attributes) {
  double* p = &attributes.data()->value_ref();
#if defined(__SSE2__)
  const __m128d zero = _mm_setzero_pd();
  for (int i = 0; i < kMaxAttributes; i += 2) _mm_storeu_pd(p + i, zero);
#else
  for (int i = 0; i < kMaxAttributes; ++i) p[i] = 0.0;
#endif
}

}  // namespace

void SCHEDUL(std::int16_t code, double dt, std::span<const double> attributes) {
  SimCommon& s = Sim;
  // A delay that is not a number cannot be placed in time either.
  if (!(dt >= 0) || std::isnan(s.TNOW + dt)) ERRORREPORT(kErrNegativeDelay);
  auto* e = new CalendarEntry;
  if (!e->Charge(kEntryBytes)) {
    delete e;
    ERRORREPORT(kErrNoRoomForEvent);
  }
  e->EventCode = code;
  e->XTime = s.TNOW + dt;
  e->STime = s.TNOW;
  if (!attributes.empty()) {
    e->AttrList = new EventCalendar;
    // The first node holds the highest-numbered attribute.
    for (std::size_t k = attributes.size(); k-- > 0;) {
      auto* a = new AttributeNode;
      if (!a->Charge(kAttributeBytes)) {
        delete a;
        delete e;
        ERRORREPORT(kErrNoRoomForAttributes);
      }
      a->Value = attributes[k];
      e->AttrList->Append(a);
    }
  }
  Calendar().Append(e);
  ++s.EventsScheduled;
}

void SCHEDUL(std::int16_t code, double dt, std::initializer_list<double> attributes) {
  SCHEDUL(code, dt, std::span<const double>(attributes.begin(), attributes.size()));
}

namespace {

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

void NEXTEVENTS(Real& t) {
  SimCommon& s = Sim;
  long n = 0;
  double best = 1.0E11_r;
  EventCalendar& c = Calendar();
  if (c.Indexed()) {
    // The index gives the entries in order of time and, among equal times,
    // in calendar order: the same result as the scan below.
    EntryHeap& index = c.Index();
    if (!index.empty() && index.TopTime() <= best) {
      best = index.TopTime();
      index.ForEachAtTop([&](CalendarEntry* e) { Note(n, e); });
    }
  } else {
    c.ForEach([&](Node* node) {
      auto* e = static_cast<CalendarEntry*>(node);
      if (e->XTime < best) {
        best = e->XTime;
        n = 0;
      }
      if (e->XTime == best) Note(n, e);
    });
  }
  s.nsim = static_cast<std::int16_t>(n);
  t = best;
}

void SORT(int ranking) {
  SimCommon& s = Sim;
  if (s.nsim > kMaxSimultaneous) {
    ProcessorNotice(kErrTooManySimultaneous, "SUB: SORT  NUMBER OF SIMULTANEOUS EVENTS > 100");
    ERRORREPORT(kErrTooManySimultaneous);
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
  if (e == nullptr) {
    ProcessorNotice(kErrRemoveNil, "SUB: REMOVE  VAR: INDEX IS NIL");
    ERRORREPORT(kErrRemoveNil);
  }
  ClearAttributes(attributes);
  Calendar().Delete(e);
  code = e->EventCode;
  if (e->AttrList != nullptr) RECOVERATTRIBUTES(*e->AttrList, attributes);
  delete e;
}

void RECOVERATTRIBUTES(const EventCalendar& list, AttributeArray& attributes) {
  int a = Sim.NumAttributes;
  const Node* n = list.First();
  while (n != nullptr && a > 0) {
    attributes(a) = static_cast<const AttributeNode*>(n)->Value;
    --a;
    n = list.Next(n);
  }
  if (n != nullptr) ProcessorNotice(kErrTooManyAttributes, "SUB: RECOVERATTRIBUTES -- TOO MANY ATTRIBUTES");
}

void ResetSimCommon() {
  delete Sim.CalendarPtr;
  Sim = SimCommon{};
  CalendarMade = false;
  Heap.Reset();
  CfgFileName = "*.CFG";
  RprtFileName = "VELK.RPT";
  DataFileName = "VELK.DAT";
  ReportFile.CloseQuietly();
  DataFile.CloseQuietly();
}

}  // namespace velk
