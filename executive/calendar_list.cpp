#include "executive/calendar_list.hpp"

namespace velk {

EventCalendar::~EventCalendar() { Clear(); }

void EventCalendar::Clear() {
  Node* n = First();
  while (n != nullptr) {
    Node* nx = Next(n);
    delete n;
    n = nx;
  }
  last_ = nullptr;
  count_ = 0;
}

void EventCalendar::Append(Node* n) {
  if (last_ == nullptr) {
    n->Successor = n;
  } else {
    n->Successor = last_->Successor;
    last_->Successor = n;
  }
  last_ = n;
  ++count_;
}

void EventCalendar::Delete(Node* n) {
  if (last_ == nullptr) return;
  Node* p = last_;
  while (p->Successor != n && p->Successor != last_) p = p->Successor;
  if (p->Successor != n) return;
  p->Successor = n->Successor;
  if (n == last_) last_ = (p == n) ? nullptr : p;
  --count_;
}

CalendarEntry::~CalendarEntry() { delete AttrList; }

}  // namespace velk
