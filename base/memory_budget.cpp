#include "base/memory_budget.hpp"

#include "base/program_reset.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace velk {

MemoryBudget Heap;

// Free places are kept by size: small ones (the calendar's objects are 8, 12
// and 24 bytes) in a stack per size, the most recently freed taken first;
// larger ones in holes_. When neither has room and the top is exhausted, the
// free places are merged and the search is made again, the top included:
// a merge can move it down. A merge is made only when something was
// released since the last one, and a size that found no place fails at
// once until something is released: a calendar that has filled its budget
// does not sort the free places again at each request.
std::optional<std::uint32_t> MemoryBudget::AllocateAnywhere(std::uint32_t size) {
  if (size == 0) size = 1;
  if (size >= failsFrom_) return std::nullopt;
  if (size < kSmallSizes && !small_[size].empty()) {
    const std::uint32_t at = small_[size].back();
    small_[size].pop_back();
    used_ += size;
    return at;
  }
  if (auto at = FromTop(size)) return at;
  if (auto at = FromHoles(size)) return at;
  if (!merged_) {
    // Merging may give a place large enough, or move the top down.
    Merge();
    merged_ = true;
    if (auto at = FromTop(size)) return at;
    if (auto at = FromHoles(size)) return at;
  }
  failsFrom_ = size;
  return std::nullopt;
}

std::optional<std::uint32_t> MemoryBudget::FromTop(std::uint32_t size) {
  if (budget_ - top_ < size) return std::nullopt;
  const std::uint32_t at = top_;
  top_ += size;
  used_ += size;
  return at;
}

std::optional<std::uint32_t> MemoryBudget::FromHoles(std::uint32_t size) {
  for (std::uint32_t s = size + 1; s < kSmallSizes; ++s) {
    if (small_[s].empty()) continue;
    const std::uint32_t at = small_[s].back();
    small_[s].pop_back();
    Put(at + size, s - size);
    used_ += size;
    return at;
  }
  for (auto it = holes_.begin(); it != holes_.end(); ++it) {
    if (it->second < size) continue;
    const std::uint32_t at = it->first, rest = it->second - size;
    holes_.erase(it);
    if (rest != 0) Put(at + size, rest);
    used_ += size;
    return at;
  }
  return std::nullopt;
}

void MemoryBudget::Merge() {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> all(holes_.begin(), holes_.end());
  for (std::uint32_t s = 1; s < kSmallSizes; ++s) {
    for (std::uint32_t at : small_[s]) all.emplace_back(at, s);
    small_[s].clear();
  }
  holes_.clear();
  std::sort(all.begin(), all.end());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> merged;
  for (const auto& h : all) {
    if (!merged.empty() && merged.back().first + merged.back().second == h.first)
      merged.back().second += h.second;
    else
      merged.push_back(h);
  }
  if (!merged.empty() && merged.back().first + merged.back().second == top_) {
    top_ = merged.back().first;
    merged.pop_back();
  }
  for (const auto& h : merged) holes_.emplace(h.first, h.second);
}

void MemoryBudget::Reset(std::uint32_t budget) {
  budget_ = budget;
  used_ = 0;
  top_ = 0;
  holes_.clear();
  for (auto& s : small_) s.clear();
  merged_ = true;
  failsFrom_ = kNoRoom;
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
  if (size_ != 0) Heap.Release(offset_, size_);
  size_ = 0;
  const std::uint32_t at = Heap.Take(size);
  if (at == MemoryBudget::kNoRoom) return false;
  offset_ = at;
  size_ = size == 0 ? 1 : size;
  return true;
}

namespace {
// Back as at program start: the budget at its default size, once everything has given its places back.
const ResetAtProgramStart kResetAtStart{ResetOrder::kBudget, [] { Heap.Reset(kMemoryBudget); }};
}  // namespace

}  // namespace velk
