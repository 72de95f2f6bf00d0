#include "base/base_reset.hpp"

#include "base/clock.hpp"
#include "base/interrupt.hpp"
#include "base/memory_budget.hpp"
#include "base/random.hpp"
#include "base/text_file.hpp"

namespace velk {

void ResetBase() {
  RestoreSignalHandlers();
  gPendingSignal = 0;
  SetClock(nullptr);
  Console.Reset();
  ResetRandomStreams();
  // The budget at its default size (the calendar has given its places back).
  Heap.Reset(kMemoryBudget);
}

}  // namespace velk
