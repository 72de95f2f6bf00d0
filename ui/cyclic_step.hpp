// Moving among the entries of a list that wraps round, skipping those that
// cannot take the cursor: menu entries, the fields of an entry screen.
#pragma once

namespace velk {

// The first of n entries after `from` (which may lie just outside 0..n-1)
// in the direction step (1 or -1), round the end, for which usable(i)
// holds; `from` when there is none.
template <class Usable>
int CyclicStep(int n, int from, int step, Usable usable) {
  for (int k = 1; k <= n; ++k) {
    const int i = ((from + step * k) % n + n) % n;
    if (usable(i)) return i;
  }
  return from;
}

}  // namespace velk
