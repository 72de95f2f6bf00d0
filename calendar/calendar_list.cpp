#include "calendar/calendar_list.hpp"

#include <vector>

namespace velk {

namespace {

// A free list of blocks of one size. Under the address sanitizer every
// object gets memory of its own, so that use after release is caught.
class BlockPool {
 public:
  void* Take(std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(size);
#else
    if (free_.empty()) return ::operator new(size);
    void* p = free_.back();
    free_.pop_back();
    return p;
#endif
  }
  void Give(void* p, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(p, size);
#else
    (void)size;
    free_.push_back(p);
#endif
  }

 private:
  std::vector<void*> free_;
};

BlockPool& EntryPool() {
  static BlockPool pool;
  return pool;
}
BlockPool& AttributePool() {
  static BlockPool pool;
  return pool;
}

}  // namespace

void* CalendarEntry::operator new(std::size_t size) { return EntryPool().Take(size); }
void CalendarEntry::operator delete(void* p, std::size_t size) { EntryPool().Give(p, size); }
void* AttributeNode::operator new(std::size_t size) { return AttributePool().Take(size); }
void AttributeNode::operator delete(void* p, std::size_t size) { AttributePool().Give(p, size); }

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
    e->IndexId = index_.Push(e->XTime, e->Sequence, e);
  }
}

void EventCalendar::Delete(Node* n) {
  if (n == nullptr || n->owner_ != this) return;
  if (indexed_) index_.Erase(static_cast<CalendarEntry*>(n)->IndexId);
  Node* p = n->predecessor_;
  p->Successor = n->Successor;
  n->Successor->predecessor_ = p;
  if (n == last_) last_ = (p == n) ? nullptr : p;
  n->owner_ = nullptr;
  --count_;
}

CalendarEntry::~CalendarEntry() { delete AttrList; }

}  // namespace velk
