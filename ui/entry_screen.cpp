/*
 * Runs a form: Edit draws the fields, lets the line editor or a single key read serve the current
 * one, stores a changed text through the field's set, then returns a command or moves on with
 * Step. Texts are fetched through get on each round, so the state lives in the variables behind
 * the fields.
 */
#include "ui/entry_screen.hpp"

#include <algorithm>

#include "base/text_format.hpp"
#include "ui/cyclic_step.hpp"
#include "ui/line_editor.hpp"
#include "ui/screen.hpp"

namespace velk {

int EntryScreen::Add(EntryField f) {
  fields_.push_back(std::move(f));
  return static_cast<int>(fields_.size()) - 1;
}

std::string EntryScreen::IntegerText(long v, int width) { return Int(v, width); }

// Fix widens its result rather than cutting digits, so a length above width shows that the number
// does not fit. With width 9 and 4 decimals, 1.0E20 takes 26 characters and becomes " 1.00E+20".
std::string EntryScreen::RealText(double v, int width, int decimals) {
  std::string t = Fix(v, width, decimals);
  if (static_cast<int>(t.size()) > width) t = Sci(v, width);
  return t;
}

int EntryScreen::FirstEditable() const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (!fields_[i].isProtected) return static_cast<int>(i);
  return 0;
}

// With three fields and the middle one protected, a step of 1 from field 2 gives 0, and a step of
// -1 from 0 gives 2.
int EntryScreen::Step(int from, int dir) const {
  return CyclicStep(static_cast<int>(fields_.size()), from, dir, [&](int i) { return !fields_[i].isProtected; });
}

void EntryScreen::Draw(int current) {
  Screen& scr = Screen::Get();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const EntryField& f = fields_[i];
    std::string t = f.get ? f.get() : "";
    // The cut comes first: it keeps f.width - shown.size() from going below zero, which in
    // unsigned arithmetic would ask for a huge run of pad characters.
    std::string shown = t.substr(0, std::min<std::size_t>(t.size(), f.width));
    shown.append(f.width - shown.size(), static_cast<char>(f.pad));
    const std::uint8_t attr =
        f.isProtected ? colors_.protectedField : (static_cast<int>(i) == current ? colors_.current : colors_.field);
    scr.Put(f.row, f.col, shown, attr);
  }
}

EntryCommand EntryScreen::Edit(int& current) {
  Screen& scr = Screen::Get();
  if (fields_.empty()) return EntryCommand::kEscape;
  if (current < 0 || current >= static_cast<int>(fields_.size()) || fields_[current].isProtected)
    current = FirstEditable();
  const std::vector<Key> exits{keys::kTab,  keys::kBackTab, keys::kUp,        keys::kDown, keys::kPgUp,
                               keys::kPgDn, keys::kCtrlK,   keys::kCtrlEnter};
  for (;;) {
    Draw(current);
    EntryField& f = fields_[current];
    Key k;
    std::string text, start;
    if (f.kind == FieldKind::kMarker) {
      scr.SetCursor(f.row, f.col);
      k = scr.ReadKey();
      if (k == keys::kEnter) return EntryCommand::kMarker;
    } else {
      EditOptions o;
      o.maxLength = f.width;
      o.width = f.width;
      o.attr = colors_.current;
      o.pad = f.pad;
      o.exitKeys = exits;
      start = f.get ? f.get() : "";
      const EditResult r = EditLine(f.row, f.col, start, o);
      k = r.endKey;
      text = r.text;
    }
    // The field's text goes into its variable, unless refused. A text left
    // as it was shown keeps the variable as it was, so a value the field
    // cannot show in full is not cut to what it shows.
    const auto refused = [&] { return f.kind != FieldKind::kMarker && text != start && f.set && !f.set(text); };
    // This test must stay ahead of the calls to refused(), which also store the text.
    if (IsEscape(k)) return EntryCommand::kEscape;
    if (k == keys::kCtrlK) {
      const Key next = scr.ReadKey();
      const bool done = next == keys::kCtrlD || next == keys::kCtrlQ ||
                        (!next.extended && (next.code == 'd' || next.code == 'D' || next.code == 'q' ||
                                            next.code == 'Q'));
      if (!done) {
        // Another second key does not leave the field, but the text is stored here because the
        // next round starts the editor from get again.
        if (refused()) scr.Beep();
        continue;
      }
      // Taken as Ctrl-Enter, so the text still has to pass set below.
      k = keys::kCtrlEnter;
    }
    // Leaving the field.
    if (refused()) {
      scr.Beep();
      continue;
    }
    if (k == keys::kPgDn) return EntryCommand::kPgDn;
    if (k == keys::kPgUp) return EntryCommand::kPgUp;
    if (k == keys::kCtrlEnter) return EntryCommand::kDone;
    if (k == keys::kUp || k == keys::kBackTab)
      current = Step(current, -1);
    else if (k == keys::kEnter || k == keys::kTab || k == keys::kDown)
      current = Step(current, 1);
    // Any other key on a marker does nothing.
  }
}

}  // namespace velk
