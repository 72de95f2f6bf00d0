// The storage of calendar entries: one pool for the whole program, in
// blocks of 1024 entries that never move, so that an entry is named by a
// 32-bit index and a pointer to it stays good while it lives. Released
// places are taken again most recently released first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace velk {

class CalendarEntry;

namespace entry_pool {

constexpr int kBlockShift = 10;
constexpr std::uint32_t kBlockMask = (1u << kBlockShift) - 1;
constexpr std::size_t kEntrySize = 40;

// The blocks, by number; grows as the pool does.
inline std::byte** gBlocks = nullptr;

// The storage of entry i (which must have been taken).
inline void* Storage(std::uint32_t i) { return gBlocks[i >> kBlockShift] + (i & kBlockMask) * kEntrySize; }

// The indices of released entries, the most recently released last; made
// with the pool's first block.
struct FreeList {
  std::uint32_t* data = nullptr;
  std::uint32_t size = 0;
  std::uint32_t capacity = 0;
};
inline FreeList gFree;

// Takes the storage of an entry when none was released.
std::uint32_t TakeFresh();
// Makes room for one more released entry.
void GrowFree();

// Takes the storage of an entry; returns its index.
inline std::uint32_t Take() {
#if defined(__SANITIZE_ADDRESS__)
  return TakeFresh();
#else
  if (gFree.size != 0) return gFree.data[--gFree.size];
  return TakeFresh();
#endif
}
// Gives the storage of entry i back (the entry is destroyed already).
void GiveChecked(std::uint32_t i);
inline void Give(std::uint32_t i) {
#if defined(__SANITIZE_ADDRESS__)
  GiveChecked(i);
#else
  if (gFree.size == gFree.capacity) GrowFree();
  gFree.data[gFree.size++] = i;
#endif
}
// The index of the entry whose storage starts at p, which must be the
// pool's.
std::uint32_t IndexOf(const void* p);

}  // namespace entry_pool

}  // namespace velk
