#include "base/base_reset.hpp"

#include "base/clock.hpp"
#include "base/interrupt.hpp"
#include "base/random.hpp"
#include "base/text_file.hpp"

namespace velk {

void ResetBase() {
  RestoreSignalHandlers();
  gPendingSignal = 0;
  SetClock(nullptr);
  Console.Reset();
  ResetRandomStreams();
}

}  // namespace velk
