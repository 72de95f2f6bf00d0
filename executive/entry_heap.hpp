// The event calendar's time index: a four-way heap of (event time,
// scheduling sequence) that knows where each entry stands, so that the
// earliest entries are found at the top and any entry can be taken out in
// logarithmic time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velk {

class CalendarEntry;

class EntryHeap {
 public:
  struct Slot {
    double time;
    std::uint64_t sequence;
    CalendarEntry* entry;
  };

  bool empty() const { return slots_.empty(); }
  std::size_t size() const { return slots_.size(); }
  const Slot& top() const { return slots_.front(); }
  void clear() { slots_.clear(); }

  // Adds an entry; its position is kept in *position.
  void Push(const Slot& s, std::uint32_t* position) {
    slots_.push_back(s);
    positions_.push_back(position);
    SiftUp(slots_.size() - 1);
  }

  void Erase(std::uint32_t at) {
    const std::size_t last = slots_.size() - 1;
    if (at != last) {
      Move(last, at);
      slots_.pop_back();
      positions_.pop_back();
      if (at > 0 && Less(slots_[at], slots_[Parent(at)]))
        SiftUp(at);
      else
        SiftDown(at);
    } else {
      slots_.pop_back();
      positions_.pop_back();
    }
  }

  // The entries whose time equals the top's, in scheduling order. They form
  // a subtree at the top of the heap.
  template <class F>
  void ForEachAtTop(F&& f) {
    if (slots_.empty()) return;
    const double t = slots_[0].time;
    if (IsOnlyOneAtTop()) {
      f(slots_[0].entry);
      return;
    }
    group_.clear();
    stack_.assign(1, 0);
    while (!stack_.empty()) {
      const std::size_t i = stack_.back();
      stack_.pop_back();
      group_.push_back(slots_[i]);
      for (std::size_t c = 4 * i + 1; c <= 4 * i + 4 && c < slots_.size(); ++c)
        if (slots_[c].time == t) stack_.push_back(c);
    }
    std::sort(group_.begin(), group_.end(), [](const Slot& a, const Slot& b) { return a.sequence < b.sequence; });
    for (const Slot& s : group_) f(s.entry);
  }

 private:
  static std::size_t Parent(std::size_t i) { return (i - 1) / 4; }
  static bool Less(const Slot& a, const Slot& b) {
    return a.time < b.time || (a.time == b.time && a.sequence < b.sequence);
  }
  bool IsOnlyOneAtTop() const {
    for (std::size_t c = 1; c <= 4 && c < slots_.size(); ++c)
      if (slots_[c].time == slots_[0].time) return false;
    return true;
  }
  void Move(std::size_t from, std::size_t to) {
    slots_[to] = slots_[from];
    positions_[to] = positions_[from];
    *positions_[to] = static_cast<std::uint32_t>(to);
  }
  void SiftUp(std::size_t i) {
    const Slot s = slots_[i];
    std::uint32_t* p = positions_[i];
    while (i > 0 && Less(s, slots_[Parent(i)])) {
      Move(Parent(i), i);
      i = Parent(i);
    }
    slots_[i] = s;
    positions_[i] = p;
    *p = static_cast<std::uint32_t>(i);
  }
  void SiftDown(std::size_t i) {
    const Slot s = slots_[i];
    std::uint32_t* p = positions_[i];
    const std::size_t n = slots_.size();
    for (;;) {
      const std::size_t first = 4 * i + 1;
      if (first >= n) break;
      std::size_t best = first;
      for (std::size_t c = first + 1; c < first + 4 && c < n; ++c)
        if (Less(slots_[c], slots_[best])) best = c;
      if (!Less(slots_[best], s)) break;
      Move(best, i);
      i = best;
    }
    slots_[i] = s;
    positions_[i] = p;
    *p = static_cast<std::uint32_t>(i);
  }

  std::vector<Slot> slots_;
  std::vector<std::uint32_t*> positions_;
  std::vector<Slot> group_;
  std::vector<std::size_t> stack_;
};

}  // namespace velk
