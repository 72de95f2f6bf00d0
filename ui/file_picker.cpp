/*
 * Turns a typed path or wildcard mask into one file name, asking the user only when the text does
 * not settle it. PickFile first sorts the text into a finished answer or a directory and a
 * pattern, then loops: List reads the directory, a window shows the entries, and Enter on a
 * directory starts the loop again there with the same pattern. Throughout, the directory is empty
 * or ends in a slash, so that joining it to a name gives a usable path.
 */
#include "ui/file_picker.hpp"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "base/cp437.hpp"
#include "ui/screen.hpp"
#include "ui/window.hpp"

namespace velk {

namespace {

struct Listed {
  std::string name;
  bool dir = false;
};

bool IsDir(const std::string& path) {
  // stat follows symbolic links, so a link to a directory counts as a directory and can be
  // entered.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Splits "dir/pattern" into the directory ("" for the current one) and the rest.
void Split(const std::string& path, std::string& dir, std::string& rest) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    dir.clear();
    rest = path;
  } else {
    dir = path.substr(0, slash + 1);
    rest = path.substr(slash + 1);
  }
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which bytes above 127 can be where char is signed.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<Listed> List(const std::string& dir, const std::string& pattern) {
  std::vector<Listed> out;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  // A directory that cannot be opened gives an empty list, which PickFile reports as kNoMatch.
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n == ".") continue;
    const bool isDir = IsDir(dir + n);
    // Directories are listed whatever the pattern, ".." among them, so that the user can move
    // about the tree.
    if (isDir || MaskMatches(pattern, n)) out.push_back({n, isDir});
  }
  closedir(d);
  std::sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) {
    if (a.dir != b.dir) return a.dir;
    return Lower(a.name) < Lower(b.name);
  });
  return out;
}

}  // namespace

bool HasWildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool MaskMatches(const std::string& mask, const std::string& name) {
  // FNM_PERIOD makes a leading dot match only a dot written in the mask: "*" passes over
  // ".profile".
  return fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

FilePick PickFile(const std::string& mask, int left, int top, int columns, const PickColors& colors,
                  std::uint8_t shadowAttr) {
  std::string dir, pattern;
  if (!HasWildcards(mask)) {
    if (!mask.empty() && Exists(mask) && !IsDir(mask)) return {mask, PickStatus::kChosen};
    if (mask.empty() || IsDir(mask)) {
      dir = mask;
      if (!dir.empty() && dir.back() != '/') dir.push_back('/');
      pattern.assign(1, '*');
    } else {
      Split(mask, dir, pattern);
      if (dir.empty() || IsDir(dir)) return {mask, PickStatus::kNewName};
      return {"", PickStatus::kNoPath};
    }
  } else {
    Split(mask, dir, pattern);
    if (!dir.empty() && !IsDir(dir)) return {"", PickStatus::kNoPath};
  }

  const int colWidth = 15;
  const int rows = 12;
  Screen& scr = Screen::Get();
  for (;;) {
    std::vector<Listed> items = List(dir, pattern);
    const bool anyFile = std::any_of(items.begin(), items.end(), [](const Listed& l) { return !l.dir; });
    // A list holding only ".." counts as no match, but one with any other directory is shown,
    // since the file may lie below.
    if (items.empty() || (!anyFile && items.size() == 1 && items[0].name == "..")) return {"", PickStatus::kNoMatch};
    std::string title(" ");
    title.append(Utf8ShownInCp437(dir + pattern)).append(" ");
    Window w(left, top, left + columns * colWidth + 1, top + rows + 1, title,
             WindowColors{colors.text, colors.frame, colors.header}, {.shadow = true, .shadowAttr = shadowAttr});
    const int n = static_cast<int>(items.size());
    int sel = 0, first = 0;
    bool relist = false;
    while (!relist) {
      if (sel / columns < first) first = sel / columns;
      // Scrolls just far enough to show the selection: with 4 columns, entry 50 is in row 12, so
      // first becomes 1 and rows 1 to 12 are shown.
      if (sel / columns >= first + rows) first = sel / columns - rows + 1;
      w.Clear();
      for (int i = first * columns; i < n && i < (first + rows) * columns; ++i) {
        // Names on disk are UTF-8; the screen shows CP437.
        std::string t = Utf8ShownInCp437(items[i].name);
        if (items[i].dir) t.push_back('/');
        if (static_cast<int>(t.size()) > colWidth - 1) t = t.substr(0, colWidth - 1);
        // Padding to 14 of the cell's 15 columns leaves a gap between names and gives the
        // highlight an even width.
        t.resize(colWidth - 1, ' ');
        w.Write(i / columns - first + 1, (i % columns) * colWidth + 1, t, i == sel ? colors.highlight : colors.text);
      }
      scr.SetCursor(w.ScreenRow(sel / columns - first + 1), w.ScreenCol((sel % columns) * colWidth + 1), false);
      const Key k = scr.ReadKey();
      if (IsEscape(k)) return {"", PickStatus::kChosen};
      if (k == keys::kRight && sel + 1 < n) ++sel;
      if (k == keys::kLeft && sel > 0) --sel;
      if (k == keys::kDown && sel + columns < n) sel += columns;
      if (k == keys::kUp && sel - columns >= 0) sel -= columns;
      if (k == keys::kPgDn) sel = std::min(n - 1, sel + rows * columns);
      if (k == keys::kPgUp) sel = std::max(0, sel - rows * columns);
      if (k == keys::kHome) sel = 0;
      if (k == keys::kEnd) sel = n - 1;
      if (k == keys::kEnter) {
        const Listed& it = items[sel];
        if (!it.dir) return {dir + it.name, PickStatus::kChosen};
        // Choosing ".." in "cfg/" gives "cfg/../": the path grows and is not shortened.
        dir.append(it.name).push_back('/');
        relist = true;
      }
    }
  }
}

}  // namespace velk
