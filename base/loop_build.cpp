/*
 * Asks the processor once whether it can run the wide loops, and holds the choice that the
 * equations follow.
 */
#include "base/loop_build.hpp"

namespace velk {

bool WideLoopsAvailable() {
#if VELK_WIDE_LOOPS
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("x86-64-v3") != 0;
  }();
  return available;
#else
  return false;
#endif
}

namespace loop_build_detail {
// Until this initialiser has run gWide is false, so earlier global initialisers get the baseline
// build.
bool gWide = WideLoopsAvailable();
}

bool SelectLoopBuild(LoopBuild build) {
  loop_build_detail::gWide = build == LoopBuild::kWide && WideLoopsAvailable();
  return (build == LoopBuild::kWide) == loop_build_detail::gWide;
}

}  // namespace velk
