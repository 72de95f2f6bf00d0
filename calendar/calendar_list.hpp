// The list class behind the event calendar and the attribute lists: a
// circular, singly linked list that keeps a reference to its last node (the
// first node is the last node's successor). Each node also knows its
// predecessor and its list, so that unlinking takes constant time; the
// order of the nodes, and what the successor references show, are those of
// the singly linked list.
//
// The event calendar keeps, beside the list, an index of its entries ordered
// by event time and scheduling sequence, so that the earliest entries are
// found without scanning the list. The list's order (scan order among equal
// times, dump order) is the scheduling order, and so is the index's among
// equal times.
#pragma once

#include <cstdint>
#include <new>

#include "calendar/entry_heap.hpp"

#include "base/memory_budget.hpp"
#include "base/real48.hpp"

namespace velk {

class EventCalendar;

class Node : public Accounted {
 public:
  ~Node() override = default;
  Node* Successor = nullptr;

 private:
  friend class EventCalendar;
  Node* predecessor_ = nullptr;
  EventCalendar* owner_ = nullptr;
};

// One value of an entry's attribute list.
class AttributeNode : public Node {
 public:
  Real Value;
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
};

// A discrete event waiting on the calendar.
class CalendarEntry : public Node {
 public:
  ~CalendarEntry() override;
  std::int16_t EventCode = 0;
  Real XTime;  // when the event happens
  Real STime;  // when it was scheduled
  EventCalendar* AttrList = nullptr;  // owned; its first node is the highest-numbered attribute
  std::uint64_t Sequence = 0;         // the order in which entries came onto the calendar
  std::uint32_t IndexId = 0;          // the calendar index's name for the entry

  // Entries and attribute nodes come and go with every event: their storage
  // is kept for reuse.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
};

class EventCalendar : public Accounted {
 public:
  EventCalendar() = default;
  // Destroys and releases every node, first to last.
  ~EventCalendar() override;

  // The destroy operation without releasing the list object itself: every
  // node is destroyed and released and the list is left empty.
  void Clear();

  std::uint32_t Count() const { return count_; }
  Node* First() const { return last_ != nullptr ? last_->Successor : nullptr; }
  Node* Last() const { return last_; }
  // The node after n, or nullptr when n is the last node.
  Node* Next(const Node* n) const { return n == last_ ? nullptr : n->Successor; }

  // Calls p for every node, first to last; the next node is fetched before
  // the call, so p may destroy the node it is given.
  template <class P>
  void ForEach(P&& p) {
    Node* n = First();
    while (n != nullptr) {
      Node* nx = Next(n);
      p(n);
      n = nx;
    }
  }

  // Puts n after the last node; n becomes the last node.
  void Append(Node* n);
  // Unlinks n without destroying it; nothing happens when n is not on the list.
  void Delete(Node* n);

  // Keeps the index of calendar entries (for a list of CalendarEntry nodes).
  void EnableIndex() { indexed_ = true; }
  bool Indexed() const { return indexed_; }
  EntryHeap& Index() { return index_; }

 private:
  Node* last_ = nullptr;
  std::uint32_t count_ = 0;
  bool indexed_ = false;
  std::uint64_t nextSequence_ = 0;
  EntryHeap index_;
};

}  // namespace velk
