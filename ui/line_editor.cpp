/*
 * Reads one value from the keyboard, in place on the screen. EditLine repaints its field before
 * each key and keeps the text, a cursor and a scroll offset in local variables, so no editing
 * state outlives the call. ReadInteger runs EditLine again until the text parses and fits its
 * range, while ReadChar takes single keys without showing them.
 */
#include "ui/line_editor.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "base/number_parse.hpp"

namespace velk {

namespace {

bool IsExit(const EditOptions& o, Key k) { return std::find(o.exitKeys.begin(), o.exitKeys.end(), k) != o.exitKeys.end(); }

}  // namespace

EditResult EditLine(int row, int col, std::string_view text, const EditOptions& o) {
  Screen& scr = Screen::Get();
  const int width = o.width > 0 ? o.width : o.maxLength;
  std::string buf(text.substr(0, std::min<std::size_t>(text.size(), o.maxLength)));
  int cursor = static_cast<int>(buf.size());
  int offset = 0;
  bool fresh = o.clearFirst;
  std::optional<Key> pending = o.firstKey;
  for (;;) {
    // A full field keeps the cursor on its last character, so a text as
    // long as the view is shown whole.
    const int shown = std::min(cursor, std::max(o.maxLength - 1, 0));
    if (shown < offset) offset = shown;
    // Scrolls just far enough to keep the cursor in view: with a width of 10, cursor 12 and offset
    // 0 the offset becomes 3, and the cursor stands in the last column.
    if (shown > offset + width - 1) offset = shown - width + 1;
    if (offset < 0) offset = 0;
    for (int k = 0; k < width; ++k) {
      const int at = offset + k;
      const std::uint8_t ch = at < static_cast<int>(buf.size()) ? static_cast<std::uint8_t>(buf[at]) : o.pad;
      if (scr.Inside(row, col + k)) scr.At(row, col + k) = Cell{ch, o.attr};
    }
    scr.SetCursor(row, col + std::min(cursor - offset, width - 1));
    Key k;
    if (pending) {
      k = *pending;
      pending.reset();
    } else {
      k = scr.ReadKey();
    }
    if (k == keys::kEnter) return {buf, false, k};
    // Gives back the text as the caller passed it, even where buf started as a version cut to
    // maxLength.
    if (IsEscape(k)) return {std::string(text), true, k};
    if (IsExit(o, k)) return {buf, false, k};
    if (!k.extended && k.code >= 32) {
      // Clearing comes before the length test, so a field that starts full still accepts the first
      // character typed.
      if (fresh) {
        buf.clear();
        cursor = 0;
      }
      fresh = false;
      if (static_cast<int>(buf.size()) >= o.maxLength) {
        scr.Beep();
        continue;
      }
      buf.insert(buf.begin() + cursor, static_cast<char>(k.code));
      ++cursor;
      continue;
    }
    // A key that types no character, even a cursor key, keeps the old text: characters typed
    // afterwards are inserted.
    fresh = false;
    if (k == keys::kBackspace) {
      if (cursor > 0) buf.erase(--cursor, 1);
    } else if (k == keys::kDel) {
      if (cursor < static_cast<int>(buf.size())) buf.erase(cursor, 1);
    } else if (k == keys::kLeft) {
      if (cursor > 0) --cursor;
    } else if (k == keys::kRight) {
      if (cursor < static_cast<int>(buf.size())) ++cursor;
    } else if (k == keys::kHome) {
      cursor = 0;
    } else if (k == keys::kEnd) {
      cursor = static_cast<int>(buf.size());
    } else if (k == keys::kCtrlY) {
      buf.clear();
      cursor = 0;
    }
  }
}

std::optional<long> ReadInteger(int row, int col, int width, long value, long low, long high, std::uint8_t attr,
                                int promptLength) {
  std::string text = std::to_string(value);
  EditOptions o;
  o.maxLength = width;
  o.width = width;
  o.attr = attr;
  for (;;) {
    const EditResult r = EditLine(row, col, text, o);
    if (r.escaped) return std::nullopt;
    const auto v = ParseInteger(r.text);
    if (v && (low == high || (*v >= low && *v <= high))) return v;
    Screen& scr = Screen::Get();
    if (promptLength + width + 1 > 32) {
      scr.Put(row, col, " Invalid number. Press any key...", attr);
      scr.ReadKey();
    } else {
      scr.Beep();
    }
    // The refused text is offered again, but the new call starts with clearFirst set, so a
    // character typed at once replaces it.
    text = r.text;
  }
}

Key ReadChar(std::string_view set) {
  for (;;) {
    Key k = Screen::Get().ReadKey();
    if (k == keys::kEnter || IsEscape(k)) return k;
    if (k.extended) continue;
    // Codes from 128 up are compared as they stand; lower ones are folded, and the folded code is
    // what the caller gets back.
    const int up = (k.code < 128) ? std::toupper(k.code) : k.code;
    for (char c : set)
      if (std::toupper(static_cast<unsigned char>(c)) == up) return Key{up, false};
  }
}

}  // namespace velk
