#include "calendar/entry_pool.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELK_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VELK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VELK_POISON(p, n) ((void)(p), (void)(n))
#define VELK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace velk::entry_pool {

namespace {

constexpr std::size_t kBlockBytes = std::size_t(1) << kBlockShift;

// Never destroyed: entries may still be released while the program ends.
struct State {
  std::vector<std::byte*> blocks;
  // The blocks by address, for finding an entry's index from its storage.
  std::vector<std::pair<const std::byte*, std::uint32_t>> byAddress;
  std::uint32_t fresh = 0;  // entries below this have been taken at some time
};

State& S() {
  static State* s = new State;
  return *s;
}

}  // namespace

void GrowFree() {
  const std::uint32_t capacity = gFree.capacity == 0 ? 1024 : 2 * gFree.capacity;
  auto* data = new std::uint32_t[capacity];
  for (std::uint32_t k = 0; k < gFree.size; ++k) data[k] = gFree.data[k];
  delete[] gFree.data;
  gFree.data = data;
  gFree.capacity = capacity;
}

// Under the address sanitizer released entries stay poisoned, and the one
// released longest ago is taken first, so that a use after release is
// caught.
std::uint32_t TakeFresh() {
  State& s = S();
#if defined(__SANITIZE_ADDRESS__)
  if (gFree.size != 0) {
    const std::uint32_t i = gFree.data[0];
    for (std::uint32_t k = 1; k < gFree.size; ++k) gFree.data[k - 1] = gFree.data[k];
    --gFree.size;
    VELK_UNPOISON(Storage(i), kEntrySize);
    return i;
  }
#endif
  if ((s.fresh >> kBlockShift) == s.blocks.size()) {
    if (s.fresh > 0xFFFFFFFFu - kBlockBytes) std::abort();  // 2^32 entries
    auto* b = static_cast<std::byte*>(::operator new(kBlockBytes * kEntrySize));
    VELK_POISON(b, kBlockBytes * kEntrySize);
    s.blocks.push_back(b);
    gBlocks = s.blocks.data();
    const std::pair<const std::byte*, std::uint32_t> key{b, static_cast<std::uint32_t>(s.blocks.size() - 1)};
    s.byAddress.insert(std::upper_bound(s.byAddress.begin(), s.byAddress.end(), key), key);
  }
  const std::uint32_t i = s.fresh++;
  VELK_UNPOISON(Storage(i), kEntrySize);
  return i;
}

void GiveChecked(std::uint32_t i) {
  VELK_POISON(Storage(i), kEntrySize);
  if (gFree.size == gFree.capacity) GrowFree();
  gFree.data[gFree.size++] = i;
}

std::uint32_t IndexOf(const void* p) {
  const State& s = S();
  const auto* b = static_cast<const std::byte*>(p);
  auto it = std::upper_bound(s.byAddress.begin(), s.byAddress.end(), b,
                             [](const std::byte* x, const auto& e) { return x < e.first; });
  if (it == s.byAddress.begin()) std::abort();
  --it;
  const std::size_t offset = static_cast<std::size_t>(b - it->first);
  if (offset >= kBlockBytes * kEntrySize || offset % kEntrySize != 0) std::abort();
  return (it->second << kBlockShift) | static_cast<std::uint32_t>(offset / kEntrySize);
}

}  // namespace velk::entry_pool
