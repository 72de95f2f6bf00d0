/*
 * Runs a menu bar with pull-down boxes, drawn over a screen image saved at construction. Choose
 * loops: Draw repaints everything from the saved image, one key is read, and the key may move the
 * highlight, open or close a box, or end the call. The bar position, the open box and each entry's
 * current line are members, so they survive between calls. Entries must be added before Choose, as
 * Draw indexes the bar without testing for an empty one.
 */
#include "ui/menu.hpp"

#include <algorithm>
#include <cctype>

#include "ui/cyclic_step.hpp"

namespace velk {

// The screen is copied here, so the background must be complete before the menu is made; anything
// drawn later is lost at the next Draw.
Menu::Menu(MenuColors colors, ItemTextHook hook, std::vector<Key> exitKeys, int helpRow)
    : colors_(colors),
      hook_(std::move(hook)),
      exitKeys_(std::move(exitKeys)),
      helpRow_(helpRow),
      beneath_(1, 1, kScreenRows, kScreenCols) {}

void Menu::AddBarEntry(MenuItem item, std::optional<MenuBox> box) { bar_.push_back({std::move(item), std::move(box), 0}); }

void Menu::SetUnselectable(int key) {
  for (auto& e : bar_) {
    if (e.item.key == key) e.item.selectable = false;
    if (e.box)
      for (auto& i : e.box->items)
        if (i.key == key) i.selectable = false;
  }
}

std::string Menu::Shown(const MenuItem& item) const {
  const std::string text = " " + item.text;
  return hook_ ? hook_(item.key, text) : text;
}

int Menu::NextSelectable(const MenuBox& box, int from, int step) const {
  return CyclicStep(static_cast<int>(box.items.size()), from, step, [&](int i) { return box.items[i].selectable; });
}

// Finds the first selectable entry whose letter matches, so of two entries sharing a letter the
// later is not reached. The letter comes from the item's own text, whatever the hook shows; a
// position outside the text means no letter.
std::optional<int> Menu::LetterMatch(const std::vector<const MenuItem*>& items, int code) const {
  if (code >= 128) return std::nullopt;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItem& it = *items[i];
    if (!it.selectable || it.letterPosition < 1 || it.letterPosition > static_cast<int>(it.text.size())) continue;
    if (std::toupper(static_cast<unsigned char>(it.text[it.letterPosition - 1])) == std::toupper(code))
      return static_cast<int>(i);
  }
  return std::nullopt;
}

void Menu::PutEntry(int row, int col, const std::string& text, std::uint8_t attr, std::size_t letter,
                    bool markLetter) const {
  Screen& scr = Screen::Get();
  scr.Put(row, col, text, attr);
  if (markLetter && letter < text.size())
    scr.Put(row, col + static_cast<int>(letter), text.substr(letter, 1), colors_.letter);
}

void Menu::Draw() {
  Screen& scr = Screen::Get();
  // Wipes the box, shadow and highlight of the last pass, which may have stood elsewhere.
  beneath_.Restore();
  // The bar.
  scr.Fill(1, 1, 1, kScreenCols, ' ', colors_.entry);
  for (std::size_t i = 0; i < bar_.size(); ++i) {
    // On the bar an entry's text begins at its column, without the blank
    // the item-text hook is handed in front of it.
    const MenuItem& it = bar_[i].item;
    std::string text = Shown(it);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    const bool hi = static_cast<int>(i) == barIndex_;
    // With the blank removed, position 1 is index 0 here, against index 1 in a box. Position 0
    // wraps to a huge index, which PutEntry's length test rejects.
    PutEntry(1, it.position, text, hi ? colors_.highlight : colors_.entry,
             static_cast<std::size_t>(it.letterPosition - 1), !hi && it.selectable);
  }
  std::string help = bar_[barIndex_].item.help;
  Entry& e = bar_[barIndex_];
  scr.SetCursor(1, e.item.position, false);
  if (boxOpen_ && e.box) {
    const MenuBox& box = *e.box;
    int width = 0;
    std::vector<std::string> texts;
    for (const auto& it : box.items) {
      texts.push_back(Shown(it));
      width = std::max(width, static_cast<int>(texts.back().size()) + 1);
    }
    const int left = box.left, top = box.top;
    // A longest text of 5 characters gives width 6; with left 10 and top 2, three entries put the
    // lower right corner at column 17, row 6. The height counts entries, so their positions should
    // lie within 1 to that count.
    const int right = left + width + 1, bottom = top + static_cast<int>(box.items.size()) + 1;
    // Frame, entries and shadow.
    DrawFrame(left, top, right, bottom, box.frame, colors_.frame);
    for (std::size_t i = 0; i < box.items.size(); ++i) {
      const MenuItem& it = box.items[i];
      std::string t = texts[i];
      t.resize(width, ' ');
      const int row = top + it.position;
      const bool hi = static_cast<int>(i) == e.current;
      // In a box the text keeps the hook's blank in front.
      PutEntry(row, left + 1, t, hi ? colors_.highlight : (it.selectable ? colors_.entry : colors_.unselectable),
               static_cast<std::size_t>(it.letterPosition), !hi && it.selectable);
    }
    DrawShadow(left, top, right, bottom, colors_.shadow);
    help = box.items[e.current].help;
    scr.SetCursor(top + box.items[e.current].position, left + 1, false);
  }
  scr.PutLine(helpRow_, help, colors_.help);
}

MenuChoice Menu::Choose() {
  Screen& scr = Screen::Get();
  for (;;) {
    Entry& e = bar_[barIndex_];
    // The remembered line may have become unselectable since the last call, or be so from the
    // start.
    if (boxOpen_ && e.box && !e.box->items[e.current].selectable) e.current = NextSelectable(*e.box, e.current, 1);
    Draw();
    const Key k = scr.ReadKey();
    const int current = (boxOpen_ && e.box) ? e.box->items[e.current].key : e.item.key;
    // Tested before the menu's own keys, so an exit key overrides whatever that key would do
    // below.
    if (std::find(exitKeys_.begin(), exitKeys_.end(), k) != exitKeys_.end()) return {current, MenuKeyCode(k)};
    const int n = static_cast<int>(bar_.size());
    if (k == keys::kLeft || k == keys::kRight) {
      // Adding n - 1 is a step left without a negative remainder: of 4 entries, 0 goes to 3. An
      // open box stays open for the neighbour if that has one.
      barIndex_ = (barIndex_ + (k == keys::kLeft ? n - 1 : 1)) % n;
      if (!bar_[barIndex_].box) boxOpen_ = false;
      continue;
    }
    if (!boxOpen_ || !e.box) {
      // On the bar.
      std::optional<int> pick;
      if (k == keys::kEnter || k == keys::kDown) pick = barIndex_;
      if (!k.extended && k.code >= 32) {
        std::vector<const MenuItem*> items;
        for (auto& b : bar_) items.push_back(&b.item);
        pick = LetterMatch(items, k.code);
      }
      if (k == keys::kEsc) return {current, kMenuEsc};
      if (!pick) continue;
      barIndex_ = *pick;
      Entry& chosen = bar_[barIndex_];
      if (chosen.box) {
        boxOpen_ = true;
        continue;
      }
      if (k == keys::kDown) continue;
      // The highlight and the help line are on the chosen entry while its
      // window is open.
      Draw();
      return {chosen.item.key, kMenuEnter};
    }
    // In the open box.
    MenuBox& box = *e.box;
    if (k == keys::kUp) e.current = NextSelectable(box, e.current, -1);
    if (k == keys::kDown) e.current = NextSelectable(box, e.current, 1);
    // Starting one place outside the list lets the first step land on its end.
    if (k == keys::kHome) e.current = NextSelectable(box, -1, 1);
    if (k == keys::kEnd) e.current = NextSelectable(box, static_cast<int>(box.items.size()), -1);
    if (k == keys::kEsc) {
      boxOpen_ = false;
      continue;
    }
    // boxOpen_ stays set, so the next Choose shows the same box again.
    if (k == keys::kEnter) return {box.items[e.current].key, kMenuEnter};
    if (!k.extended && k.code >= 32) {
      std::vector<const MenuItem*> items;
      for (auto& i : box.items) items.push_back(&i);
      if (const auto m = LetterMatch(items, k.code)) {
        // Chosen by its letter: the highlight and the help line move to
        // the entry before its window opens, as with the arrows and Enter.
        e.current = *m;
        Draw();
        return {box.items[e.current].key, kMenuEnter};
      }
    }
  }
}

// Changes cells only; the menu's place is kept, and the next Draw brings it back.
void Menu::Erase() { beneath_.Restore(); }

}  // namespace velk
