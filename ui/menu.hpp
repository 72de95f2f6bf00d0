// Pull-down menus: a bar of entries along the top row, some of which open a
// box of further entries. Each entry has a key, a selection letter and a
// help line; the item-text hook gives the text shown when it is drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/screen.hpp"
#include "ui/frame.hpp"

namespace velk {

struct MenuColors {
  std::uint8_t frame = 0x1E;
  std::uint8_t header = 0x6F;
  std::uint8_t entry = 0x17;
  std::uint8_t highlight = 0x61;
  std::uint8_t letter = 0x1E;
  std::uint8_t help = 0x17;
  std::uint8_t unselectable = 0x17;
  std::uint8_t shadow = 0x07;
};

struct MenuItem {
  std::string text;
  int position = 1;      // the column in the bar, the row in a box
  int letterPosition = 1;  // 1-based place of the selection letter in text
  int key = 0;
  std::string help;
  bool selectable = true;
};

struct MenuBox {
  int left = 1, top = 2;
  FrameChars frame = kSingleFrame;
  std::vector<MenuItem> items;
};

// The ending keys of a choice: Enter, Esc, or one of the menu's extra exit
// keys, each as MenuKeyCode gives it.
inline constexpr int kMenuEnter = MenuKeyCode(keys::kEnter);
inline constexpr int kMenuEsc = MenuKeyCode(keys::kEsc);

struct MenuChoice {
  int key = 0;                 // the chosen (or current) entry's key
  int endingKey = kMenuEnter;  // how the choice ended
};

using ItemTextHook = std::function<std::string(int key, const std::string& text)>;

class Menu {
 public:
  Menu(MenuColors colors, ItemTextHook hook, std::vector<Key> exitKeys, int helpRow = kScreenRows);
  // Adds a bar entry, with the box it opens.
  void AddBarEntry(MenuItem item, std::optional<MenuBox> box = std::nullopt);
  void SetUnselectable(int key);
  // Lets the user choose an entry; the menu remembers where it was, so the
  // next call starts there.
  MenuChoice Choose();
  // Restores what lay beneath the menu.
  void Erase();

 private:
  struct Entry {
    MenuItem item;
    std::optional<MenuBox> box;
    int current = 0;
  };
  void Draw();
  // Writes an entry's text at (row, col) in attr, the selection letter (the
  // character at index letter) in the letter colour when markLetter holds.
  void PutEntry(int row, int col, const std::string& text, std::uint8_t attr, std::size_t letter,
                bool markLetter) const;
  std::string Shown(const MenuItem& item) const;
  int NextSelectable(const MenuBox& box, int from, int step) const;
  std::optional<int> LetterMatch(const std::vector<const MenuItem*>& items, int code) const;

  MenuColors colors_;
  ItemTextHook hook_;
  std::vector<Key> exitKeys_;
  int helpRow_;
  std::vector<Entry> bar_;
  int barIndex_ = 0;
  bool boxOpen_ = false;
  SavedArea beneath_;  // the whole screen as it was when the menu was made
};

}  // namespace velk
