/*
 * Keeps scheduled entries on a circular list linked by pool indices, with a time-ordered heap
 * beside it. Link adds an entry to both; Unlink takes it off both, and when the heap search gives
 * up, the heap is dropped and marked stale until Index() rebuilds it from the list. Entries also
 * carry their attribute values and the budget places charged for them, which their destructor
 * gives back. The id stamped on an entry ties it to one calendar, so membership is tested without
 * walking the list.
 */
#include "calendar/calendar_list.hpp"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "calendar/entry_pool.hpp"

namespace velk {

// The pool hands out slots of one fixed size and operator new ignores the size it is given, so a
// change to the entry's fields must keep this equality.
static_assert(sizeof(CalendarEntry) == entry_pool::kEntrySize);
static_assert(alignof(CalendarEntry) <= 4);

namespace {

// Blocks of more than two attribute nodes, kept for reuse.
std::vector<void*>& SpareOutside() {
  // Allocated once and not destroyed, so entries released during static destruction can still hand
  // their blocks back.
  static auto* spare = new std::vector<void*>;
  return *spare;
}

// The calendars alive, by the 12-bit id their entries carry (0 is none).
std::vector<bool>& IdsInUse() {
  static auto* ids = new std::vector<bool>(1u << 12, false);
  return *ids;
}

// Gives the lowest free id, so an id is reused once its calendar is gone. The search starts at 1
// because owner 0 marks an entry that is on no list.
std::uint16_t TakeId() {
  std::vector<bool>& ids = IdsInUse();
  for (std::size_t i = 1; i < ids.size(); ++i) {
    if (!ids[i]) {
      ids[i] = true;
      return static_cast<std::uint16_t>(i);
    }
  }
  throw std::length_error("more than 4095 calendar lists at once");
}

}  // namespace

// ---------------------------------------------------------------------------
// Entries.

void* CalendarEntry::operator new(std::size_t size) {
  (void)size;
  return entry_pool::Storage(entry_pool::Take());
}

void CalendarEntry::operator delete(void* p, std::size_t size) {
  (void)size;
  entry_pool::Give(entry_pool::IndexOf(p));
}

// Leaves the old block pointer in nodes_, so the caller must reset the kind afterwards. The
// cleared vectors keep their capacity for the next user.
void CalendarEntry::ReleaseOutside() {
  Outside* o = outside();
  for (std::uint32_t at : o->places) Heap.Release(at, kAttributeBytes);
  o->values.clear();
  o->places.clear();
  SpareOutside().push_back(o);
}

bool CalendarEntry::Charge(std::uint32_t size) {
  if (size != kEntryBytes) throw std::invalid_argument("a calendar entry is charged its own size");
  // The old place goes back before a new one is taken, so both are not held at once; on failure
  // the entry ends with no place.
  if (place_ != kNoPlace) Heap.Release(place_, kEntryBytes);
  place_ = kNoPlace;
  const std::uint32_t at = Heap.Take(kEntryBytes);
  if (at == MemoryBudget::kNoRoom) return false;
  place_ = at;
  return true;
}

bool CalendarEntry::AppendAttribute(double value) {
  const std::uint32_t at = Heap.Take(kAttributeBytes);
  if (at == MemoryBudget::kNoRoom) return false;
  AddNode(value, at);
  return true;
}

CalendarEntry* CalendarEntry::Successor() const {
  return OnList() ? static_cast<CalendarEntry*>(EventCalendar::EntryAt(next_)) : nullptr;
}

double CalendarEntry::NodeValue(std::uint32_t k) const {
  switch (kind()) {
    case kOneNode: {
      double v;
      std::memcpy(&v, nodes_, sizeof v);
      return v;
    }
    case kTwoAfter:
    case kTwoSwapped: return packed_real::UnpackNumber(k == 0 ? FirstOfTwo() : SecondOfTwo());
    case kOutside: return outside()->values[k];
    case kNoNodes: break;
  }
  return 0;
}

// The kind only moves towards kOutside as nodes are added. With the entry at place 48, nodes at 72
// and 84 stay inside as kTwoAfter, and at 84 and 72 as kTwoSwapped; other places, a NaN or a third
// node lead to a block.
void CalendarEntry::AddNode(double value, std::uint32_t place) {
  // Values are 6-byte reals (a NaN as given).
  value = Round48(value);
  switch (kind()) {
    case kNoNodes:
      std::memcpy(nodes_, &value, sizeof value);
      nodes_[2] = place;
      SetKind(kOneNode);
      return;
    case kOneNode:
      if (KeepTwoInside(NodeValue(0), nodes_[2], value, place)) return;
      break;
    case kTwoAfter:
    case kTwoSwapped: break;
    case kOutside:
      outside()->values.push_back(value);
      outside()->places.push_back(place);
      return;
  }
  // To a block of its own, with the nodes so far.
  std::vector<void*>& spare = SpareOutside();
  Outside* o;
  if (!spare.empty()) {
    o = static_cast<Outside*>(spare.back());
    spare.pop_back();
  } else {
    o = new Outside;
  }
  // The nodes must be copied out while nodes_ and the kind still describe them; the pointer stored
  // below overwrites both values.
  const std::uint32_t n = NodeCount();
  for (std::uint32_t k = 0; k < n; ++k) {
    o->values.push_back(NodeValue(k));
    o->places.push_back(NodePlace(k));
  }
  o->values.push_back(value);
  o->places.push_back(place);
  std::memcpy(nodes_, &o, sizeof o);
  SetKind(kOutside);
}

// Every node holds a 6-byte real already (or a NaN, which rounding leaves
// as it is): the value is given as it is kept, not rounded again.
Real AttributeList::Value(std::uint32_t node) const {
  Real r;
  r.value_ref() = e_->NodeValue(node);
  return r;
}

// ---------------------------------------------------------------------------
// The list.

EventCalendar::EventCalendar() : id_(TakeId()) { ++changes_; }

EventCalendar::~EventCalendar() {
  Clear();
  // Freed only after Clear, or a new calendar given this id would take leftover entries for its
  // own.
  IdsInUse()[id_] = false;
}

void EventCalendar::Clear() {
  ++changes_;
  // Emptying the index first lets the loop unlink from the list alone, with no heap work per
  // entry.
  index_.clear();
  stale_ = false;
  while (last_ != kNone) {
    const std::uint32_t i = FirstIndex();
    UnlinkFromList(i);
    DestroyEntry(i);
  }
}

void EventCalendar::Unindex(std::uint32_t i) {
  const std::size_t at = index_.Find(i, EntryAt(i)->XTime, kSearchLimit);
  if (at == 0) {
    index_.PopTop();
  } else if (at != EntryHeap::kNotFound) {
    index_.EraseAt(at);
  } else {
    // Dropping the whole index is correct because the list holds the same entries; while stale,
    // Link adds to the list only.
    index_.clear();
    stale_ = true;
  }
}

void EventCalendar::Rebuild() {
  // The list is in scheduling order: sequences by list position keep every
  // tie as it was.
  index_.clear();
  std::uint32_t sequence = 0;
  if (last_ != kNone) {
    std::uint32_t i = FirstIndex();
    // The links are circular, so the walk ends at last_ and not at an empty link. Three entries
    // get sequences 0, 1 and 2, and the next one appended gets 3.
    for (;;) {
      index_.Add(EntryAt(i)->XTime, sequence++, i);
      if (i == last_) break;
      i = LinkNext(i);
    }
  }
  index_.Order();
  nextSequence_ = sequence;
  stale_ = false;
}

CalendarEntry* EventCalendar::First() const { return last_ != kNone ? EntryAt(FirstIndex()) : nullptr; }
CalendarEntry* EventCalendar::Last() const { return last_ != kNone ? EntryAt(last_) : nullptr; }

CalendarEntry* EventCalendar::Next(const CalendarEntry* e) const {
  const std::uint32_t i = IndexOnList(e);
  return i == kNone || i == last_ ? nullptr : EntryAt(e->next_);
}

void EventCalendar::Append(CalendarEntry* e) {
  // An entry has one pair of links, so being on another calendar's list is refused too.
  if (e->OnList()) throw std::logic_error("a calendar entry is on a list already");
  Link(entry_pool::IndexOf(e), e, e->XTime);
}

void EventCalendar::Delete(CalendarEntry* e) {
  const std::uint32_t i = IndexOnList(e);
  if (i != kNone) Unlink(i);
}


}  // namespace velk
