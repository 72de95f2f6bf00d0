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

// Takes the storage of an entry; returns its index.
std::uint32_t Take();
// Gives the storage of entry i back (the entry is destroyed already).
void Give(std::uint32_t i);
// The index of the entry whose storage starts at p, which must be the
// pool's.
std::uint32_t IndexOf(const void* p);

}  // namespace entry_pool

}  // namespace velk
