// The list class behind the event calendar: a circular, singly linked list
// of calendar entries that keeps a reference to its last entry (the first is
// the last one's successor). The entries live in one pool and are linked by
// their 32-bit pool indices, forwards and backwards, so that unlinking takes
// constant time; the order of the entries, and what the successor
// references show, are those of the singly linked list.
//
// The event calendar keeps, beside the list, an index of its entries ordered
// by event time and scheduling sequence, so that the earliest entries are
// found without scanning the list. The list's order (scan order among equal
// times, dump order) is the scheduling order, and so is the index's among
// equal times.
//
// An entry carries its attribute list itself: the values in list order (the
// first node holds the highest-numbered attribute) and the budget places of
// the nodes, each node charged and released on its own as a node of 12
// bytes. One or two nodes are kept inside the entry (two only when their
// places follow from the entry's own, as they do when the budget gives out
// places in a row or takes back a released entry's); more go to a block of
// their own.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "calendar/entry_heap.hpp"
#include "calendar/entry_pool.hpp"
#include "calendar/packed_real.hpp"

#include "base/memory_budget.hpp"
#include "base/real48.hpp"

namespace velk {

class EventCalendar;
class CalendarEntry;

// The attribute list of an entry, as its nodes show it: Value(0) is the
// first node's value. A list without nodes compares equal to nullptr, as an
// entry without an attribute list does.
class AttributeList {
 public:
  explicit AttributeList(const CalendarEntry& e) : e_(&e) {}
  inline std::uint32_t Count() const;
  bool empty() const { return Count() == 0; }
  Real Value(std::uint32_t node) const;
  // Whether the list is two nodes kept inside the entry, and then their
  // values, the first node's first.
  inline bool TwoInside() const;
  inline void TwoValues(double& first, double& second) const;
  friend bool operator==(const AttributeList& a, std::nullptr_t) { return a.empty(); }

 private:
  const CalendarEntry* e_;
};

// A discrete event waiting on the calendar. Entries are made with new (they
// come from the calendar's pool) or by SCHEDUL.
class CalendarEntry {
 public:
  CalendarEntry() = default;
  CalendarEntry(const CalendarEntry&) = delete;
  CalendarEntry& operator=(const CalendarEntry&) = delete;
  // Releases the budget places of the attribute nodes, first to last, and
  // then the entry's own.
  ~CalendarEntry();

  PackedReal XTime;  // when the event happens
  PackedReal STime;  // when it was scheduled
  std::int16_t EventCode = 0;

  AttributeList AttrList() const { return AttributeList(*this); }
  // The next entry of the list the entry is on (the first after the last);
  // nullptr when it is on none.
  CalendarEntry* Successor() const;

  // Charges the entry's kEntryBytes to the budget; false when they do not
  // fit (the entry then has no place).
  bool Charge(std::uint32_t size = kEntryBytes);
  // The same for an entry not charged yet.
  bool ChargeNew() {
    const std::uint32_t at = Heap.Take(kEntryBytes);
    if (at == MemoryBudget::kNoRoom) return false;
    place_ = at;
    return true;
  }
  // The 32-bit value that identifies the entry in an address text.
  std::uint32_t Address() const { return place_ != kNoPlace ? kHeapOrigin + place_ : 0; }
  // Puts a node at the end of the attribute list, charged kAttributeBytes;
  // false when they do not fit (the list is then unchanged).
  bool AppendAttribute(double value);
  // AppendAttribute(first) and then AppendAttribute(second), the budget's
  // places taken in that order, in one step; false when the second does
  // not fit (the list then ends with the first) or the first does not (the
  // list is then unchanged).
  inline bool AppendTwoAttributes(double first, double second);

  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

 private:
  friend class EventCalendar;
  friend class AttributeList;
  friend class EntryPool;

  static constexpr std::uint32_t kNoPlace = 0xFFFFFFFFu;
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  // How the attribute nodes are kept.
  enum Kind : std::uint16_t {
    kNoNodes = 0,
    kOneNode = 1,   // one value and its place
    kTwoAfter = 2,    // two values (not NaN) at the entry's place + 24 and + 36
    kTwoSwapped = 3,  // two values (not NaN) at the entry's place + 36 and + 24
    kOutside = 4,   // in a block of their own
  };
  struct Outside {
    std::vector<double> values;
    std::vector<std::uint32_t> places;
  };

  Kind kind() const { return static_cast<Kind>(info_ & kKindMask); }
  void SetKind(Kind k) { info_ = static_cast<std::uint16_t>((info_ & ~kKindMask) | k); }
  bool OnList() const { return (info_ & kOnListBit) != 0; }
  std::uint16_t Owner() const { return static_cast<std::uint16_t>(info_ >> kOwnerShift); }
  void SetOwner(std::uint16_t owner) {
    info_ = static_cast<std::uint16_t>((info_ & (kKindMask)) | (owner != 0 ? kOnListBit : 0) | (owner << kOwnerShift));
  }

  std::uint32_t NodeCount() const {
    const Kind k = kind();
    return k == kOutside ? static_cast<std::uint32_t>(outside()->values.size()) : k <= kOneNode ? k : 2;
  }
  double NodeValue(std::uint32_t k) const;
  std::uint32_t NodePlace(std::uint32_t k) const;
  // Adds a node whose budget place is already taken.
  void AddNode(double value, std::uint32_t place);
  // The two values kept inside the entry, as kTwoAfter and kTwoSwapped keep
  // them: 48 bits each in the 96 bits of nodes_, the first node's low.
  void PutTwo(std::uint64_t first, std::uint64_t second) {
    nodes_[0] = static_cast<std::uint32_t>(first);
    nodes_[1] = static_cast<std::uint32_t>((first >> 32) | (second << 16));
    nodes_[2] = static_cast<std::uint32_t>(second >> 16);
  }
  // Keeps two nodes inside the entry when their places are the two right
  // after the entry's (in either order) and neither value is a NaN; false,
  // and nothing changed, otherwise.
  inline bool KeepTwoInside(double v0, std::uint32_t at0, double v1, std::uint32_t at1);
  std::uint64_t FirstOfTwo() const { return nodes_[0] | (std::uint64_t(nodes_[1] & 0xFFFFu) << 32); }
  std::uint64_t SecondOfTwo() const { return (nodes_[1] >> 16) | (std::uint64_t(nodes_[2]) << 16); }
  void ReleasePlaces();
  void ReleaseOutside();

  static constexpr std::uint16_t kKindMask = 0x7;
  static constexpr std::uint16_t kOnListBit = 0x8;
  static constexpr int kOwnerShift = 4;

  std::uint16_t info_ = 0;  // kind, on-list bit, owning calendar
  std::uint32_t place_ = kNoPlace;
  std::uint32_t next_ = kNone;
  std::uint32_t prev_ = kNone;
  // One node: its value as a double and its place. Two: their values as
  // 6-byte reals. More: a pointer to their block.
  std::uint32_t nodes_[3] = {0, 0, 0};

  Outside* outside() const {
    Outside* o;
    std::memcpy(&o, nodes_, sizeof o);
    return o;
  }
};

// The older name of an entry as a node of the calendar list.
using Node = CalendarEntry;

class EventCalendar : public Accounted {
 public:
  EventCalendar();
  // Destroys and releases every entry, first to last.
  ~EventCalendar() override;

  // The destroy operation without releasing the list object itself: every
  // entry is destroyed and released and the list is left empty.
  void Clear();

  std::uint32_t Count() const { return count_; }
  CalendarEntry* First() const;
  CalendarEntry* Last() const;
  // The entry after e, or nullptr when e is the last entry.
  CalendarEntry* Next(const CalendarEntry* e) const;

  // Calls p for every entry, first to last; the next entry is fetched before
  // the call, so p may destroy the entry it is given.
  template <class P>
  void ForEach(P&& p) {
    if (last_ == kNone) return;
    std::uint32_t i = FirstIndex();
    for (;;) {
      const bool lastOne = i == last_;
      const std::uint32_t nx = lastOne ? kNone : LinkNext(i);
      p(EntryAt(i));
      if (lastOne || last_ == kNone) return;
      i = nx;
    }
  }

  // Puts e after the last entry; e becomes the last entry.
  void Append(CalendarEntry* e);
  // Unlinks e without destroying it; nothing happens when e is not on the list.
  void Delete(CalendarEntry* e);

  // Keeps the index of calendar entries.
  void EnableIndex() { indexed_ = true; }
  bool Indexed() const { return indexed_; }
  // The index, built anew first when taking off an entry left it behind.
  EntryHeap& Index() {
    if (stale_) Rebuild();
    return index_;
  }

  // The fast paths of the calendar routines, by pool index.
  // Makes an entry in the pool (not yet on any list).
  static std::uint32_t MakeEntry();
  static CalendarEntry* EntryAt(std::uint32_t i) {
    return std::launder(static_cast<CalendarEntry*>(entry_pool::Storage(i)));
  }
  // Appends the pooled entry i.
  void AppendIndex(std::uint32_t i);
  // The same for an entry whose event time is xTime (as its XTime holds it).
  void AppendIndex(std::uint32_t i, double xTime) { Link(i, EntryAt(i), xTime); }
  // The pool index of e when it is on this list, else kNone.
  std::uint32_t IndexOnList(const CalendarEntry* e) const {
    if (e == nullptr || !e->OnList() || e->Owner() != id_) return kNone;
    // Unlinking writes to both neighbours: the second is fetched while the
    // first is read. The first entry has no predecessor link; the last
    // entry's successor names it.
    __builtin_prefetch(entry_pool::Storage(e->next_), 1);
    const std::uint32_t p = e->prev_;
    return EntryAt(p != kNone ? p : last_)->next_;
  }
  // Fetches the neighbours of entry i ahead of its release.
  static void PrefetchRelease(std::uint32_t i) {
    const CalendarEntry* e = EntryAt(i);
    __builtin_prefetch(entry_pool::Storage(e->next_), 1);
    if (e->prev_ != kNone) __builtin_prefetch(entry_pool::Storage(e->prev_), 1);
  }
  // Unlinks the entry i of this list.
  void Unlink(std::uint32_t i);
  // Destroys the pooled entry i and gives its storage back.
  static void DestroyEntry(std::uint32_t i);

  // The sequence the next appended entry gets; for tests of the renumbering
  // that keeps sequences within 32 bits. Only moves forward.
  void SkipSequencesTo(std::uint32_t next) {
    if (next > nextSequence_) nextSequence_ = next;
  }

  static constexpr std::uint32_t kNone = CalendarEntry::kNone;
  // An entry that is not at the top time is looked for among the earlier
  // slots only so long; past that the index is left to be built anew from
  // the list when it is next wanted (taking off many entries in list order,
  // as emptying the calendar does, would otherwise search the heap for each).
  static constexpr std::size_t kSearchLimit = 256;
  // From this many entries on, the entries released next are fetched ahead.
  static constexpr std::uint32_t kPrefetchCount = 4096;

  // A count of the changes made to any list so far: what was found on a
  // list still holds while it stays the same.
  static std::uint64_t Changes() { return changes_; }

 private:
  static inline std::uint64_t changes_ = 0;

  std::uint32_t FirstIndex() const { return LinkNext(last_); }
  static std::uint32_t LinkNext(std::uint32_t i) { return EntryAt(i)->next_; }
  void Link(std::uint32_t i, CalendarEntry* e, double xTime);
  void UnlinkFromList(std::uint32_t i);
  // Takes the slot of entry i, which is not at the top, off the index.
  void Unindex(std::uint32_t i);
  void Rebuild();
  std::uint32_t NextSequence();

  std::uint32_t last_ = kNone;
  std::uint32_t count_ = 0;
  std::uint32_t nextSequence_ = 0;
  std::uint16_t id_ = 0;
  bool indexed_ = false;
  bool stale_ = false;  // the index is to be built anew from the list
  EntryHeap index_;
};

inline std::uint32_t AttributeList::Count() const { return e_->NodeCount(); }

inline bool AttributeList::TwoInside() const {
  const unsigned k = e_->kind();
  return k - CalendarEntry::kTwoAfter <= CalendarEntry::kTwoSwapped - CalendarEntry::kTwoAfter;
}

inline void AttributeList::TwoValues(double& first, double& second) const {
  first = packed_real::UnpackNumber(e_->FirstOfTwo());
  second = packed_real::UnpackNumber(e_->SecondOfTwo());
}

// ---------------------------------------------------------------------------
// The operations of every event, inline.

inline std::uint32_t CalendarEntry::NodePlace(std::uint32_t k) const {
  switch (kind()) {
    case kOneNode: return nodes_[2];
    case kTwoAfter: return place_ + kEntryBytes + k * kAttributeBytes;
    case kTwoSwapped: return place_ + kEntryBytes + (1 - k) * kAttributeBytes;
    case kOutside: return outside()->places[k];
    case kNoNodes: break;
  }
  return 0;
}

inline void CalendarEntry::ReleasePlaces() {
  const Kind k = kind();
  if (k == kTwoAfter || k == kTwoSwapped) {
    // The two places after the entry's, the first node's first.
    const std::uint32_t after = place_ + kEntryBytes;
    const std::uint32_t first = k == kTwoAfter ? after : after + kAttributeBytes;
    Heap.Release(first, kAttributeBytes);
    Heap.Release(2 * after + kAttributeBytes - first, kAttributeBytes);
  } else if (k == kOutside) {
    ReleaseOutside();
  } else {
    const std::uint32_t n = NodeCount();
    for (std::uint32_t j = 0; j < n; ++j) Heap.Release(NodePlace(j), kAttributeBytes);
  }
  SetKind(kNoNodes);
  if (place_ != kNoPlace) Heap.Release(place_, kEntryBytes);
  place_ = kNoPlace;
}

inline CalendarEntry::~CalendarEntry() { ReleasePlaces(); }

inline bool CalendarEntry::KeepTwoInside(double v0, std::uint32_t at0, double v1, std::uint32_t at1) {
  if (place_ == kNoPlace || std::isnan(v0) || std::isnan(v1)) return false;
  const std::uint32_t after = place_ + kEntryBytes;
  const bool inRow = at0 == after && at1 == after + kAttributeBytes;
  const bool swapped = at0 == after + kAttributeBytes && at1 == after;
  if (!inRow && !swapped) return false;
  PutTwo(packed_real::PackNumber(v0), packed_real::PackNumber(v1));
  SetKind(inRow ? kTwoAfter : kTwoSwapped);
  return true;
}

inline bool CalendarEntry::AppendTwoAttributes(double first, double second) {
  const std::uint32_t at0 = Heap.Take(kAttributeBytes);
  if (at0 == MemoryBudget::kNoRoom) return false;
  const std::uint32_t at1 = Heap.Take(kAttributeBytes);
  const double v0 = Round48(first);
  if (at1 == MemoryBudget::kNoRoom) {
    AddNode(v0, at0);
    return false;
  }
  const double v1 = Round48(second);
  // Kept inside the entry, as AddNode would keep them one after the other.
  if (kind() == kNoNodes && KeepTwoInside(v0, at0, v1, at1)) return true;
  AddNode(v0, at0);
  AddNode(v1, at1);
  return true;
}

inline std::uint32_t EventCalendar::MakeEntry() {
  const std::uint32_t i = entry_pool::Take();
  ::new (entry_pool::Storage(i)) CalendarEntry;
  return i;
}

inline void EventCalendar::DestroyEntry(std::uint32_t i) {
  EntryAt(i)->~CalendarEntry();
  entry_pool::Give(i);
}

inline std::uint32_t EventCalendar::NextSequence() {
  if (nextSequence_ == 0xFFFFFFFFu) nextSequence_ = index_.Renumber();
  return nextSequence_++;
}

// The successor links are circular (the last entry's names the first); the
// predecessor links are not: the first entry has none, so that appending
// touches only the last entry and not the first as well.
inline void EventCalendar::Link(std::uint32_t i, CalendarEntry* e, double xTime) {
  e->prev_ = last_;
  if (last_ == kNone) {
    e->next_ = i;
  } else {
    CalendarEntry* last = EntryAt(last_);
    e->next_ = last->next_;
    last->next_ = i;
  }
  last_ = i;
  e->SetOwner(id_);
  ++count_;
  ++changes_;
  if (indexed_ && !stale_) {
    index_.Push(xTime, NextSequence(), i);
    // An event routine schedules while the next entry to be released, fetched
    // when this event's entry was taken off, comes in: its neighbours are
    // fetched now, well before the release writes to them.
    if (count_ >= kPrefetchCount) PrefetchRelease(index_.TopIndex());
  }
}

inline void EventCalendar::AppendIndex(std::uint32_t i) {
  CalendarEntry* e = EntryAt(i);
  Link(i, e, e->XTime);
}

inline void EventCalendar::UnlinkFromList(std::uint32_t i) {
  CalendarEntry* e = EntryAt(i);
  const std::uint32_t next = e->next_, prev = e->prev_;
  if (next == i) {
    last_ = kNone;
  } else {
    // Which neighbour the entry is does not depend on a branch: the
    // successor of the predecessor (for the first entry, of the last) is
    // the entry's successor; the successor's predecessor is the entry's
    // (for the last entry the successor is the first, whose predecessor
    // stays none).
    const bool isLast = i == last_;
    EntryAt(prev != kNone ? prev : last_)->next_ = next;
    EntryAt(next)->prev_ = isLast ? kNone : prev;
    last_ = isLast ? prev : last_;
  }
  e->SetOwner(0);
  --count_;
  ++changes_;
}

inline void EventCalendar::Unlink(std::uint32_t i) {
  if (indexed_ && !stale_) {
    if (index_.TopIs(i)) {
      // The entry released next is most likely the earliest of the top's
      // children: it is fetched while this event is handled.
      if (count_ >= kPrefetchCount) __builtin_prefetch(entry_pool::Storage(index_.NextTopIndex()), 1);
      index_.PopTop();
    } else {
      Unindex(i);
    }
  }
  UnlinkFromList(i);
}


}  // namespace velk
