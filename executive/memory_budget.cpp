/*
 * Hands out ranges of offsets within a budget; this is bookkeeping only, and no memory is obtained
 * for the caller. Ranges freed below the top become holes, which later requests reuse before the
 * top moves up. An Accounted object holds at most one range of Heap and returns it when destroyed.
 */
#include "executive/memory_budget.hpp"

#include <cstdio>

namespace velk {

MemoryBudget Heap;

std::optional<std::uint32_t> MemoryBudget::Allocate(std::uint32_t size) {
  if (size == 0) size = 1;
  for (auto it = holes_.begin(); it != holes_.end(); ++it) {
    if (it->second < size) continue;
    const std::uint32_t at = it->first;
    const std::uint32_t rest = it->second - size;
    holes_.erase(it);
    if (rest != 0) holes_.emplace(at + size, rest);
    used_ += size;
    return at;
  }
  // Can refuse although enough is free in total, when it is split among holes; subtracting avoids
  // a wrap of top_ + size.
  if (budget_ - top_ < size) return std::nullopt;
  const std::uint32_t at = top_;
  top_ += size;
  used_ += size;
  return at;
}

void MemoryBudget::Release(std::uint32_t offset, std::uint32_t size) {
  if (size == 0) size = 1;
  used_ -= size;
  auto next = holes_.lower_bound(offset);
  if (next != holes_.end() && offset + size == next->first) {
    size += next->second;
    next = holes_.erase(next);
  }
  if (next != holes_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == offset) {
      offset = prev->first;
      size += prev->second;
      holes_.erase(prev);
    }
  }
  // Merging first lets the top drop past an older hole: with top 35 and a hole of 20 at 10,
  // releasing 5 at 30 brings it to 10.
  if (offset + size == top_) {
    top_ = offset;
  } else {
    holes_.emplace(offset, size);
  }
}

void MemoryBudget::Reset(std::uint32_t budget) {
  budget_ = budget;
  used_ = 0;
  top_ = 0;
  holes_.clear();
}

std::uint32_t FreeMemory() { return Heap.Free(); }

std::string AddressText(std::uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X:%04X", unsigned(value >> 16), unsigned(value & 0xFFFF));
  return buf;
}

std::string AddressText(const Accounted* object) { return AddressText(object != nullptr ? object->Address() : 0); }

Accounted::~Accounted() {
  if (size_ != 0) Heap.Release(offset_, size_);
}

bool Accounted::Charge(std::uint32_t size) {
  // The old range goes back first, so after a refusal the object holds nothing.
  if (size_ != 0) Heap.Release(offset_, size_);
  size_ = 0;
  const auto at = Heap.Allocate(size);
  if (!at) return false;
  offset_ = *at;
  size_ = size == 0 ? 1 : size;
  return true;
}

}  // namespace velk
