/*
 * Keeps the nodes in a ring reached through last_, whose successor is the first node; owner_ marks
 * membership, and an indexed calendar mirrors each append and unlink in index_.
 */
#include "executive/calendar_list.hpp"

namespace velk {

EventCalendar::~EventCalendar() { Clear(); }

void EventCalendar::Clear() {
  Node* n = First();
  while (n != nullptr) {
    Node* nx = Next(n);
    n->owner_ = nullptr;
    delete n;
    n = nx;
  }
  last_ = nullptr;
  count_ = 0;
  index_.clear();
}

void EventCalendar::Append(Node* n) {
  if (last_ == nullptr) {
    n->Successor = n;
    n->predecessor_ = n;
  } else {
    Node* first = last_->Successor;
    n->Successor = first;
    first->predecessor_ = n;
    last_->Successor = n;
    n->predecessor_ = last_;
  }
  last_ = n;
  n->owner_ = this;
  ++count_;
  if (indexed_) {
    auto* e = static_cast<CalendarEntry*>(n);
    e->Sequence = nextSequence_++;
    index_.insert(e);
  }
}

void EventCalendar::Delete(Node* n) {
  if (n == nullptr || n->owner_ != this) return;
  if (indexed_) index_.erase(static_cast<CalendarEntry*>(n));
  Node* p = n->predecessor_;
  p->Successor = n->Successor;
  n->Successor->predecessor_ = p;
  // When n is the last node its predecessor takes over; a lone node is its own predecessor, so the
  // list becomes empty.
  if (n == last_) last_ = (p == n) ? nullptr : p;
  n->owner_ = nullptr;
  --count_;
}

CalendarEntry::~CalendarEntry() { delete AttrList; }

}  // namespace velk
