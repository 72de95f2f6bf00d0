// Entry screens: a set of fields, each with its own picture, edited one
// after another until a command ends the editing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velk {

// The command that ends an edit, by the entry screen's command codes.
enum class EntryCommand {
  kPgDn = 26,
  kPgUp = 27,
  kDone = 43,    // Ctrl-Enter (or Ctrl-J, Ctrl-K D, Ctrl-K Q)
  kEscape = 44,  // Esc or Ctrl-Break: the change to the field being edited is dropped
  kMarker = 32,  // Enter on a marker field
};

struct EntryColors {
  std::uint8_t prompt = 0x1B;
  std::uint8_t field = 0x4F;
  std::uint8_t current = 0x14;
  std::uint8_t protectedField = 0x17;
};

enum class FieldKind { kInteger, kReal, kText, kMarker };

struct EntryField {
  FieldKind kind = FieldKind::kText;
  int row = 1, col = 1;  // screen position of the field
  int width = 1;
  std::uint8_t pad = ' ';
  bool isProtected = false;
  // The field's text from its variable, and the store of an edited text into
  // it (false: the text is refused and the field keeps the cursor).
  std::function<std::string()> get;
  std::function<bool(const std::string&)> set;
};

class EntryScreen {
 public:
  explicit EntryScreen(EntryColors colors) : colors_(colors) {}
  int Add(EntryField f);
  // Edits from field `current` (0-based); on return `current` is the field
  // the cursor was on.
  EntryCommand Edit(int& current);
  // Draws every field (the current one in the cursor colour).
  void Draw(int current);
  int FirstEditable() const;

  // Pictures: integers right-justified, reals fixed with their decimals
  // (scientific when too long for the field), texts as they are.
  static std::string IntegerText(long v, int width);
  static std::string RealText(double v, int width, int decimals);

 private:
  int Step(int from, int dir) const;
  EntryColors colors_;
  std::vector<EntryField> fields_;
};

}  // namespace velk
