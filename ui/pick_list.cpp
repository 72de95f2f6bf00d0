/*
 * Shows a scrolling list in a window and loops on keys until Enter gives an index or escape gives
 * nothing. sel is the highlighted item and first the top visible one; both are 0-based, while
 * window rows count from 1.
 */
#include "ui/pick_list.hpp"

#include <algorithm>

#include "ui/screen.hpp"

namespace velk {

std::optional<int> PickFrom(const std::vector<std::string>& items, int left, int top, int right, int bottom,
                            int current, const PickColors& colors, const WindowOptions& options,
                            const std::string& header) {
  // Past this point n - 1 is at least 0, which clamp needs for a valid range.
  if (items.empty()) return std::nullopt;
  Window w(left, top, right, bottom, header, WindowColors{colors.text, colors.frame, colors.header}, options);
  const int rows = w.InnerHeight();
  const int n = static_cast<int>(items.size());
  int sel = std::clamp(current, 0, n - 1);
  int first = 0;
  Screen& scr = Screen::Get();
  for (;;) {
    if (sel < first) first = sel;
    // With 5 rows and first at 0, moving to item 7 makes first 3, so the item is on the bottom
    // row.
    if (sel >= first + rows) first = sel - rows + 1;
    w.Clear();
    for (int r = 0; r < rows && first + r < n; ++r) {
      std::string t = items[first + r];
      t.resize(w.InnerWidth(), ' ');
      w.Write(r + 1, 1, t, first + r == sel ? colors.highlight : colors.text);
    }
    scr.SetCursor(w.ScreenRow(sel - first + 1), w.ScreenCol(1), false);
    const Key k = scr.ReadKey();
    if (k == keys::kEnter) return sel;
    if (IsEscape(k)) return std::nullopt;
    if (k == keys::kUp && sel > 0) --sel;
    if (k == keys::kDown && sel < n - 1) ++sel;
    if (k == keys::kHome) sel = 0;
    if (k == keys::kEnd) sel = n - 1;
    if (k == keys::kPgUp) sel = std::max(0, sel - rows);
    if (k == keys::kPgDn) sel = std::min(n - 1, sel + rows);
  }
}

}  // namespace velk
