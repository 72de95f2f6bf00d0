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
    std::uint32_t id;
  };

  bool empty() const { return slots_.empty(); }
  std::size_t size() const { return slots_.size(); }
  double TopTime() const { return slots_.front().time; }
  void clear() {
    slots_.clear();
    position_.clear();
    entry_.clear();
    freeIds_.clear();
  }

  // Adds an entry; returns the id under which the heap knows it. Where each
  // id stands is kept in a dense array of its own, so that moving slots
  // touches no entry.
  std::uint32_t Push(double time, std::uint64_t sequence, CalendarEntry* e) {
    std::uint32_t id;
    if (!freeIds_.empty()) {
      id = freeIds_.back();
      freeIds_.pop_back();
      entry_[id] = e;
    } else {
      id = static_cast<std::uint32_t>(entry_.size());
      entry_.push_back(e);
      position_.push_back(0);
    }
    slots_.push_back({time, sequence, id});
    SiftUp(slots_.size() - 1);
    return id;
  }

  void Erase(std::uint32_t id) {
    const std::size_t at = position_[id];
    const std::size_t last = slots_.size() - 1;
    freeIds_.push_back(id);
    if (at != last) {
      slots_[at] = slots_[last];
      position_[slots_[at].id] = static_cast<std::uint32_t>(at);
      slots_.pop_back();
      if (at > 0 && Less(slots_[at], slots_[Parent(at)]))
        SiftUp(at);
      else
        SiftDown(at);
    } else {
      slots_.pop_back();
    }
  }

  // The entries whose time equals the top's, in scheduling order. They form
  // a subtree at the top of the heap.
  template <class F>
  void ForEachAtTop(F&& f) {
    if (slots_.empty()) return;
    const double t = slots_[0].time;
    if (IsOnlyOneAtTop()) {
      f(entry_[slots_[0].id]);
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
    for (const Slot& s : group_) f(entry_[s.id]);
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
  void Place(std::size_t i, const Slot& s) {
    slots_[i] = s;
    position_[s.id] = static_cast<std::uint32_t>(i);
  }
  void SiftUp(std::size_t i) {
    const Slot s = slots_[i];
    while (i > 0 && Less(s, slots_[Parent(i)])) {
      Place(i, slots_[Parent(i)]);
      i = Parent(i);
    }
    Place(i, s);
  }
  void SiftDown(std::size_t i) {
    const Slot s = slots_[i];
    const std::size_t n = slots_.size();
    for (;;) {
      const std::size_t first = 4 * i + 1;
      if (first >= n) break;
      std::size_t best = first;
      for (std::size_t c = first + 1; c < first + 4 && c < n; ++c)
        if (Less(slots_[c], slots_[best])) best = c;
      if (!Less(slots_[best], s)) break;
      Place(i, slots_[best]);
      i = best;
    }
    Place(i, s);
  }

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> position_;   // by id: where its slot stands
  std::vector<CalendarEntry*> entry_;     // by id
  std::vector<std::uint32_t> freeIds_;
  std::vector<Slot> group_;
  std::vector<std::size_t> stack_;
};

}  // namespace velk
