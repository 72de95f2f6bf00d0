// Driving the set-up screens without a terminal: a scripted key source and
// readers of the screen grid.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "ui/screen.hpp"

namespace velk::testing {

// Thrown when a screen asks for more keys than the script holds, so that a
// wrong turn ends the test instead of hanging it.
struct KeysExhausted {};

class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() { Screen::Get().SetKeySource(this); }
  ~ScriptedKeys() override { Screen::Get().SetKeySource(nullptr); }
  ScriptedKeys(const ScriptedKeys&) = delete;
  ScriptedKeys& operator=(const ScriptedKeys&) = delete;

  ScriptedKeys& Type(std::string_view text) {
    for (unsigned char c : text) script_.emplace_back(Key{c, false});
    return *this;
  }
  ScriptedKeys& Press(Key k, int times = 1) {
    for (int i = 0; i < times; ++i) script_.emplace_back(k);
    return *this;
  }
  // Runs check when the screen asks for the key after the ones queued so far,
  // that is while it shows what those keys led to.
  ScriptedKeys& Then(std::function<void()> check) {
    script_.emplace_back(std::move(check));
    return *this;
  }
  // Presses k until done() holds, at most times times (then the test fails).
  ScriptedKeys& PressUntil(Key k, std::function<bool()> done, int times = 200) {
    script_.emplace_back(Until{std::move(done), k, times});
    return *this;
  }
  bool Done() const { return script_.empty(); }
  int Asked() const { return asked_; }

  Key Next() override {
    ++asked_;
    while (!script_.empty()) {
      if (auto* check = std::get_if<std::function<void()>>(&script_.front())) {
        auto f = std::move(*check);
        script_.pop_front();
        f();
      } else if (auto* until = std::get_if<Until>(&script_.front())) {
        if (until->done()) {
          script_.pop_front();
        } else if (until->left-- <= 0) {
          ADD_FAILURE() << "pressing a key did not lead where the script expected";
          script_.pop_front();
        } else {
          return until->key;
        }
      } else {
        break;
      }
    }
    if (script_.empty()) {
      ADD_FAILURE() << "the screen asked for a key after the script ended";
      throw KeysExhausted{};
    }
    const Key k = std::get<Key>(script_.front());
    script_.pop_front();
    return k;
  }

 private:
  struct Until {
    std::function<bool()> done;
    Key key;
    int left;
  };
  std::deque<std::variant<Key, std::function<void()>, Until>> script_;
  int asked_ = 0;
};

// The characters of the cells in attribute attr on rows top..bottom, in
// reading order: the highlighted entry of a list.
inline std::string TextInAttr(std::uint8_t attr, int top = 1, int bottom = kScreenRows) {
  std::string out;
  for (int r = top; r <= bottom; ++r)
    for (int c = 1; c <= kScreenCols; ++c)
      if (Screen::Get().At(r, c).attr == attr) out.push_back(static_cast<char>(Screen::Get().At(r, c).ch));
  return out;
}

// The characters (CP437 bytes) of len cells from screen (row, col).
inline std::string ScreenText(int row, int col, int len) {
  std::string out;
  for (int c = col; c < col + len; ++c) out.push_back(static_cast<char>(Screen::Get().At(row, c).ch));
  return out;
}
inline std::string ScreenRow(int row) { return ScreenText(row, 1, kScreenCols); }
inline std::uint8_t ScreenAttr(int row, int col) { return Screen::Get().At(row, col).attr; }

// Whether every cell of len cells from (row, col) has attribute attr.
inline bool AttrRun(int row, int col, int len, std::uint8_t attr) {
  for (int c = col; c < col + len; ++c)
    if (ScreenAttr(row, c) != attr) return false;
  return true;
}

}  // namespace velk::testing
