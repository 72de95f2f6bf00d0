#include "base/progress_tick.hpp"

namespace velk {

namespace {

// Without a slot the countdown runs for ever, near enough: 2^32 ticks.
constexpr std::uint32_t kIdle = UINT32_MAX;

ProgressSlot gSlot = nullptr;

}  // namespace

std::uint32_t gProgressCountdown = kIdle;

void SetProgressSlot(ProgressSlot slot) {
  gSlot = slot;
  gProgressCountdown = slot != nullptr ? 1 : kIdle;
}

void ProgressDue() {
  const std::uint32_t next = gSlot != nullptr ? gSlot() : kIdle;
  gProgressCountdown = next > 0 ? next : 1;
}

}  // namespace velk
