#include "base/program_reset.hpp"

#include <algorithm>
#include <vector>

namespace velk {

namespace {

struct Registered {
  ResetOrder order;
  void (*reset)();
};

// Made on first use: the pieces register while the program's globals are
// initialised, in an order between files that nothing fixes.
std::vector<Registered>& Pieces() {
  static std::vector<Registered> pieces;
  return pieces;
}

}  // namespace

ResetAtProgramStart::ResetAtProgramStart(ResetOrder order, void (*reset)()) noexcept {
  Pieces().push_back({order, reset});
}

void ResetEveryPiece() {
  std::vector<Registered> pieces = Pieces();
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Registered& a, const Registered& b) { return a.order > b.order; });
  for (const Registered& p : pieces) p.reset();
}

}  // namespace velk
