// The list class behind the event calendar and the attribute lists: a
// circular, singly linked list that keeps a reference to its last node (the
// first node is the last node's successor).
#pragma once

#include <cstdint>

#include "executive/memory_budget.hpp"
#include "executive/real48.hpp"

namespace velk {

class Node : public Accounted {
 public:
  ~Node() override = default;
  Node* Successor = nullptr;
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

 private:
  Node* last_ = nullptr;
  std::uint32_t count_ = 0;
};

// One value of an entry's attribute list.
class AttributeNode : public Node {
 public:
  Real Value;
};

// A discrete event waiting on the calendar.
class CalendarEntry : public Node {
 public:
  ~CalendarEntry() override;
  std::int16_t EventCode = 0;
  Real XTime;  // when the event happens
  Real STime;  // when it was scheduled
  EventCalendar* AttrList = nullptr;  // owned; its first node is the highest-numbered attribute
};

}  // namespace velk
