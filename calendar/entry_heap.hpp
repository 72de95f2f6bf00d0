// The event calendar's time index: a four-way heap of 16-byte slots, each
// an event time and one 64-bit key that packs the scheduling sequence (high
// half) with the entry's pool index (low half). The earliest entries are at
// the top; ties in time go by sequence, that is by scheduling order.
//
// The heap knows nothing of the entries: moving slots touches only the slot
// array. The four children of a slot share one 64-byte cache line. The
// time is kept as a 64-bit integer of the same order, so that slots compare
// without branches (calendar times are never NaN and never -0).
//
// Taking off the top leaves its slot empty until the next operation: when
// that is a Push, as it is when an event routine schedules the next event,
// the new slot goes into the empty one and sinks from there, and the heap
// is put in order once instead of twice.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace velk {

class EntryHeap {
 public:
  struct Slot {
    std::uint64_t time;  // OrderOf(the event time)
    std::uint64_t key;   // sequence << 32 | pool index
    std::uint32_t Index() const { return static_cast<std::uint32_t>(key); }
  };

  // An integer whose unsigned order is the order of the times.
  static std::uint64_t OrderOf(double t) {
    const std::uint64_t b = std::bit_cast<std::uint64_t>(t);
    return (b >> 63) != 0 ? ~b : b | (std::uint64_t(1) << 63);
  }
  static double TimeOf(std::uint64_t k) {
    return std::bit_cast<double>((k >> 63) != 0 ? k & ~(std::uint64_t(1) << 63) : ~k);
  }
  static_assert(sizeof(Slot) == 16);

  EntryHeap() = default;
  EntryHeap(const EntryHeap&) = delete;
  EntryHeap& operator=(const EntryHeap&) = delete;
  ~EntryHeap() { Free(); }

  bool empty() const { return size_ == (hole_ ? 1u : 0u); }
  std::size_t size() const { return size_ - (hole_ ? 1 : 0); }
  double TopTime() {
    Settle();
    return TimeOf(At(0).time);
  }
  std::uint32_t TopIndex() {
    Settle();
    return At(0).Index();
  }
  void clear() {
    size_ = 0;
    hole_ = false;
  }

  void Push(double time, std::uint32_t sequence, std::uint32_t index) {
    const Slot s{OrderOf(time), (std::uint64_t(sequence) << 32) | index};
    if (hole_) {
      hole_ = false;
      SiftDown(0, s);
      return;
    }
    if (size_ == capacity_) Grow();
    SiftUp(size_++, s);
  }

  // Whether the top slot is the entry with this index.
  bool TopIs(std::uint32_t index) {
    Settle();
    return size_ != 0 && At(0).Index() == index;
  }
  // The index of the entry at the top once the top is taken off and nothing
  // is pushed (the top's, when it has no children); the heap must not be
  // empty.
  std::uint32_t NextTopIndex() {
    Settle();
    std::size_t best = size_ > 1 ? 1 : 0;
    for (std::size_t c = 2; c <= 4 && c < size_; ++c) best = Earlier(best, c);
    return At(best).Index();
  }

  // Takes off the top slot.
  void PopTop() {
    Settle();
    if (size_ == 1)
      size_ = 0;
    else
      hole_ = true;
  }

  static constexpr std::size_t kNotFound = ~std::size_t(0);

  // Where the slot of the entry with this index and event time stands. The
  // search visits only slots no later than that time (the heap's order
  // keeps every later one below them): for an entry at the top time, the
  // entries that share it; for a later one, at most about `limit` slots.
  // kNotFound when it gives up.
  std::size_t Find(std::uint32_t index, double t, std::size_t limit) {
    Settle();
    if (size_ == 0) return kNotFound;
    if (At(0).Index() == index) return 0;
    const std::uint64_t time = OrderOf(t);
    if (time <= At(0).time) limit = size_;
    stack_.assign(1, 0);
    std::size_t visited = 0;
    while (!stack_.empty()) {
      const std::size_t i = stack_.back();
      stack_.pop_back();
      if (At(i).Index() == index) return i;
      if (++visited > limit) return kNotFound;
      const std::size_t first = 4 * i + 1;
      for (std::size_t c = first; c < first + 4 && c < size_; ++c)
        if (!(At(c).time > time)) stack_.push_back(c);
    }
    return kNotFound;
  }

  // Builds the heap anew: Add every entry, then Order.
  void Add(double time, std::uint32_t sequence, std::uint32_t index) {
    Settle();
    if (size_ == capacity_) Grow();
    At(size_++) = Slot{OrderOf(time), (std::uint64_t(sequence) << 32) | index};
  }
  void Order() {
    Settle();
    if (size_ < 2) return;
    for (std::size_t i = Parent(size_ - 1) + 1; i-- > 0;) SiftDown(i, At(i));
  }

  // Takes off the slot at a place Find gave.
  void EraseAt(std::size_t at) {
    Settle();
    const std::size_t last = --size_;
    if (at == last) return;
    const Slot s = At(last);
    if (at > 0 && Less(s, At(Parent(at))))
      SiftUp(at, s);
    else
      SiftDown(at, s);
  }

  // Calls f with the pool index of every entry whose time equals the top's,
  // in scheduling order. They form a subtree at the top of the heap.
  template <class F>
  void ForEachAtTop(F&& f) {
    Settle();
    if (size_ == 0) return;
    const std::uint64_t t = At(0).time;
    bool alone = true;
    for (std::size_t c = 1; c <= 4 && c < size_; ++c)
      if (At(c).time == t) alone = false;
    if (alone) {
      f(At(0).Index());
      return;
    }
    group_.clear();
    stack_.assign(1, 0);
    while (!stack_.empty()) {
      const std::size_t i = stack_.back();
      stack_.pop_back();
      group_.push_back(At(i).key);
      const std::size_t first = 4 * i + 1;
      for (std::size_t c = first; c < first + 4 && c < size_; ++c)
        if (At(c).time == t) stack_.push_back(c);
    }
    std::sort(group_.begin(), group_.end());
    for (std::uint64_t k : group_) f(static_cast<std::uint32_t>(k));
  }

  // Gives the slots the sequences 0, 1, ... in their present order (their
  // order, and so the heap's, stays as it was); returns the next sequence.
  std::uint32_t Renumber() {
    Settle();
    std::vector<std::size_t> order(size_);
    for (std::size_t i = 0; i < size_; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return At(a).key < At(b).key; });
    for (std::size_t r = 0; r < size_; ++r) {
      Slot& s = At(order[r]);
      s.key = (std::uint64_t(r) << 32) | s.Index();
    }
    return static_cast<std::uint32_t>(size_);
  }

 private:
  // Slot i lives at base_[i + kShift], so that the children 4i+1..4i+4 of
  // slot i start on a multiple of four slots, a 64-byte boundary.
  static constexpr std::size_t kShift = 3;
  // From this many slots (256 KiB) on, sinking a slot fetches a level ahead.
  static constexpr std::size_t kFetchAhead = 16384;
  static constexpr std::align_val_t kAlign{64};

  Slot& At(std::size_t i) { return base_[i + kShift]; }
  const Slot& At(std::size_t i) const { return base_[i + kShift]; }
  static std::size_t Parent(std::size_t i) { return (i - 1) / 4; }
  // The slot as one 128-bit number: time, then key.
  __extension__ using Wide = unsigned __int128;
  static Wide WideOf(const Slot& a) { return (Wide(a.time) << 64) | a.key; }
  static bool Less(const Slot& a, const Slot& b) { return WideOf(a) < WideOf(b); }
  // The earlier of slots i and j, chosen without a branch.
  std::size_t Earlier(std::size_t i, std::size_t j) const { return Less(At(j), At(i)) ? j : i; }

  // Fills the slot left empty by PopTop with the last one.
  void Settle() {
    if (!hole_) return;
    hole_ = false;
    const std::size_t last = --size_;
    if (last != 0) SiftDown(0, At(last));
  }

  void SiftUp(std::size_t i, const Slot s) {
    while (i > 0 && Less(s, At(Parent(i)))) {
      At(i) = At(Parent(i));
      i = Parent(i);
    }
    At(i) = s;
  }
  void SiftDown(std::size_t i, const Slot s) {
    const std::size_t n = size_;
    const Wide w = WideOf(s);
    for (;;) {
      const std::size_t first = 4 * i + 1;
      std::size_t best;
      if (first + 3 < n) {
        // In a heap too large for the cache the grandchildren are fetched
        // first: the next level's slots then come in while this one's are
        // compared. They are 16 slots from 16i + 5 on, four cache lines.
        if (n >= kFetchAhead && 16 * i + 20 < n) {
          const Slot* g = &At(16 * i + 5);
          for (int k = 0; k < 16; k += 4) __builtin_prefetch(g + k);
        }
        // The four children are read at once and the earliest is chosen
        // among the values read, not read again by the place chosen.
        const Slot* c = &At(first);
        const Wide c0 = WideOf(c[0]), c1 = WideOf(c[1]), c2 = WideOf(c[2]), c3 = WideOf(c[3]);
        const bool second = c1 < c0, fourth = c3 < c2;
        const Wide m01 = second ? c1 : c0, m23 = fourth ? c3 : c2;
        const bool right = m23 < m01;
        const Wide m = right ? m23 : m01;
        best = right ? first + 2 + fourth : first + second;
        if (!(m < w)) break;
        At(i) = Slot{static_cast<std::uint64_t>(m >> 64), static_cast<std::uint64_t>(m)};
        i = best;
        continue;
      } else {
        if (first >= n) break;
        best = first;
        for (std::size_t c = first + 1; c < n; ++c) best = Earlier(best, c);
      }
      if (!(WideOf(At(best)) < w)) break;
      At(i) = At(best);
      i = best;
    }
    At(i) = s;
  }

  void Grow() {
    const std::size_t capacity = capacity_ == 0 ? 61 : 2 * capacity_ + kShift;
    auto* base = static_cast<Slot*>(::operator new((capacity + kShift) * sizeof(Slot), kAlign));
    if (size_ != 0) std::memcpy(base + kShift, base_ + kShift, size_ * sizeof(Slot));
    Free();
    base_ = base;
    capacity_ = capacity;
  }
  void Free() {
    if (base_ != nullptr) ::operator delete(base_, kAlign);
    base_ = nullptr;
    capacity_ = 0;
  }

  Slot* base_ = nullptr;
  std::size_t size_ = 0;  // the slots in use, the empty top included
  bool hole_ = false;     // the top slot is empty
  std::size_t capacity_ = 0;
  std::vector<std::size_t> stack_;
  std::vector<std::uint64_t> group_;
};

}  // namespace velk
