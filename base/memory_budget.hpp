// The accounted heap. The framework's heap objects (the calendar, its
// entries and their attribute nodes) are charged against a budget of a set
// size, so that the free-memory figures of the console lines and the
// reports, and the address texts of objects, are the same on every run and
// every machine.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velk {

// The bytes the calendar may take unless the program sets another size:
// room for about 2.8 million entries without attributes.
constexpr std::uint32_t kMemoryBudget = 64u * 1024u * 1024u;
// The largest budget: every place, moved to the heap's origin, still gives
// a 32-bit address text (and no place is MemoryBudget::kNoRoom).
constexpr std::uint32_t kMaxMemoryBudget = 0xFFF00000u;  // 4095 MiB
// The smallest: room for the calendar's list object and a few entries.
constexpr std::uint32_t kMinMemoryBudget = 1024u;
// Accounted sizes: a calendar entry with its attribute list, one attribute
// node, and a list object.
constexpr std::uint32_t kEntryBytes = 24;
constexpr std::uint32_t kAttributeBytes = 12;
constexpr std::uint32_t kListBytes = 8;
// The address of budget offset 0, as an address text shows it.
constexpr std::uint32_t kHeapOrigin = 0x00100000u;

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint32_t budget = kMemoryBudget) : budget_(budget) {}

  // Takes size bytes at a free place (the most recently freed of that size,
  // else the lowest unused); empty when they do not fit.
  std::optional<std::uint32_t> Allocate(std::uint32_t size) {
    const std::uint32_t at = Take(size);
    if (at == kNoRoom) return std::nullopt;
    return at;
  }
  // The same, kNoRoom when they do not fit: no offset is kNoRoom, since
  // every place lies below the budget. A plain number comes back in a
  // register, where an optional may go through memory in two parts and be
  // read back in one.
  static constexpr std::uint32_t kNoRoom = 0xFFFFFFFFu;
  std::uint32_t Take(std::uint32_t size) {
    // The calendar's objects come and go at every event: a free place of
    // their size, or the top, is taken here without a call.
    if (size != 0 && size < kSmallSizes) {
      std::vector<std::uint32_t>& free = small_[size];
      if (!free.empty()) {
        const std::uint32_t at = free.back();
        free.pop_back();
        used_ += size;
        return at;
      }
      if (budget_ - top_ >= size) {
        const std::uint32_t at = top_;
        top_ += size;
        used_ += size;
        return at;
      }
    }
    const std::optional<std::uint32_t> at = AllocateAnywhere(size);
    return at ? *at : kNoRoom;
  }
  // Gives the bytes at offset back.
  void Release(std::uint32_t offset, std::uint32_t size) {
    if (size == 0) size = 1;
    used_ -= size;
    merged_ = false;
    failsFrom_ = kNoRoom;
    if (offset + size == top_)
      top_ = offset;
    else
      Put(offset, size);
  }
  // Bytes still free, all free places together.
  std::uint32_t Free() const { return budget_ - used_; }
  std::uint32_t Budget() const { return budget_; }
  // Forgets every allocation, keeping the budget's size.
  void Reset() { Reset(budget_); }
  // Forgets every allocation and sets a new size.
  void Reset(std::uint32_t budget);

 private:
  std::uint32_t budget_;
  std::uint32_t used_ = 0;
  static constexpr std::uint32_t kSmallSizes = 64;
  std::optional<std::uint32_t> AllocateAnywhere(std::uint32_t size);
  std::optional<std::uint32_t> FromTop(std::uint32_t size);
  std::optional<std::uint32_t> FromHoles(std::uint32_t size);
  void Put(std::uint32_t offset, std::uint32_t size) {
    if (size < kSmallSizes)
      small_[size].push_back(offset);
    else
      holes_.emplace(offset, size);
  }
  void Merge();

  // True while the free places are merged as far as they go, that is from
  // a merge (or a reset) on with nothing released since: allocations only
  // split places, and a merge would find nothing to join.
  bool merged_ = true;
  // The smallest size found not to fit since the last release: every
  // request of that size or more fails without a look at the free places.
  std::uint32_t failsFrom_ = kNoRoom;
  std::uint32_t top_ = 0;  // everything at or above top_ is free
  std::map<std::uint32_t, std::uint32_t> holes_;  // larger free places below top_: offset -> size
  std::vector<std::uint32_t> small_[kSmallSizes];  // small free places by size
};

extern MemoryBudget Heap;

// Free dynamic memory in bytes, as the trace lines and reports print it.
std::uint32_t FreeMemory();

// An object reference as text: four upper-case hexadecimal digits, a colon
// and four more; 0000:0000 for no object.
std::string AddressText(std::uint32_t value);

// Something whose storage is charged to the budget.
class Accounted {
 public:
  Accounted() = default;
  Accounted(const Accounted&) = delete;
  Accounted& operator=(const Accounted&) = delete;
  virtual ~Accounted();

  // Charges size bytes to this object; false when the budget is exhausted.
  bool Charge(std::uint32_t size);
  // The 32-bit value that identifies the object in an address text.
  std::uint32_t Address() const { return size_ != 0 ? kHeapOrigin + offset_ : 0; }

 private:
  std::uint32_t offset_ = 0;
  std::uint32_t size_ = 0;
};

std::string AddressText(const Accounted* object);

}  // namespace velk
