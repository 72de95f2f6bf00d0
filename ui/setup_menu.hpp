// The set-up menu of one run: a pull-down menu over the whole screen in
// which every set-up field of SimCommon can be seen and changed.
#pragma once

#include <string>
#include <string_view>

namespace velk {

// Shows the menu until the user chooses Execute (returns) or Quit (the
// program ends with status 0).
void SetupMenu();

// The text the menu shows for an entry: the placeholder part of the entry's
// text replaced by the field's current value.
std::string MenuItemText(int key, const std::string& text);
// A real as the menu shows it, 13 columns wide.
std::string FormatMenuReal(double x);
// A file name without its drive and directory.
std::string NameWithoutPath(std::string_view name);

void AboutBox();

}  // namespace velk
