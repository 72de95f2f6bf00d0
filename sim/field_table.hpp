// The one table of SimCommon's fields: the stored ones and the settings that
// no image holds (NotStored). A stored row says where the field sits in the
// block images and how it is coded there; a set-up field's row also
// says how the forms take it (the menu's prompts, --set and --fields), the
// ranges they accept, and the menu entry that shows it. The block images
// (block_layout.hpp), their range check, the command line's overrides and the
// set-up menu all read these rows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/menu_keys.hpp"
#include "sim/sim_common.hpp"

namespace velk {

// How a field is coded in an image. NotStored: a setting that has no bytes
// in the image (its block, offset and size say nothing, and it has no codec);
// the images and their checks pass it by.
enum class FieldType { Real48, Integer, Word, LongInt, Byte, Boolean, String, StateEvents, RecordedVars, NotStored };

// How the set-up forms take a field: a real, a whole number, YES or NO, a
// text, or a ranking of simultaneous events. None: no form sets it.
enum class FormKind { None, Real, Count, Switch, Text, Priority };

struct FieldDescriptor {
  const char* name;  // as the model's code writes it
  int block;         // 1..8 (a stored field)
  int offset;        // within the block
  int size;          // bytes in the image
  int count;         // elements (1 for a scalar)
  FieldType type;
  void (*put)(const SimCommon&, std::uint8_t*);
  void (*get)(SimCommon&, const std::uint8_t*);

  // The value of a scalar as a number (a switch is 0 or 1) or as a text;
  // nullptr where the field has no value of that form.
  double (*number)(const SimCommon&);
  void (*setNumber)(SimCommon&, double);
  std::string (*text)(const SimCommon&);
  void (*setText)(SimCommon&, std::string_view);

  FormKind form = FormKind::None;
  // The values the menu's prompt takes when typed; for a text, the lengths.
  // A real's entry in the menu has the 13-character form 999999.999999,
  // and its form range is what that form holds.
  double low = 0, high = 0;
  // The values the run takes: --set, a loaded configuration file and the
  // model's own InitHook. The form's range unless the row gives a wider one
  // (RunRange); the menu shows such a value in its own way, and keeps its
  // form's range for what is typed.
  double runLow = 0, runHigh = 0;
  // A loaded image whose value lies outside runLow..runHigh is refused,
  // save a stored 0 where zeroLoads: what an image that never set the field
  // holds, which the run takes as it always has (a NumberOfRuns of 0 makes
  // the one run).
  bool checkedOnLoad = false;
  bool zeroLoads = false;
  // The run loop's own: the run's number and count, the simulated-time
  // state, the counters. A set-up applied again to a later run (or to the
  // one run of --run) leaves these as the loop has them.
  bool runOwned = false;

  // The menu's entry: the bar entry whose box shows it and its position in
  // that box, its text (the value takes the place of the placeholder at its
  // end), its help line and the title of its prompt. The entry's key is the
  // row's own (MenuKeyOf).
  MenuKey box = MenuKey::None;
  int position = 0;
  const char* menuText = nullptr;
  const char* help = nullptr;
  const char* promptTitle = "";

  constexpr bool Stored() const { return type != FieldType::NotStored; }

  constexpr FieldDescriptor Form(FormKind kind, double lo, double hi) const {
    FieldDescriptor f = *this;
    f.form = kind, f.low = lo, f.high = hi;
    f.runLow = lo, f.runHigh = hi;
    return f;
  }
  constexpr FieldDescriptor RunRange(double lo, double hi) const {
    FieldDescriptor f = *this;
    f.runLow = lo, f.runHigh = hi;
    return f;
  }
  constexpr FieldDescriptor CheckedOnLoad() const {
    FieldDescriptor f = *this;
    f.checkedOnLoad = true;
    return f;
  }
  constexpr FieldDescriptor RunOwned() const {
    FieldDescriptor f = *this;
    f.runOwned = true;
    return f;
  }
  constexpr FieldDescriptor CheckedOnLoad(double lo, double hi) const {
    return CheckedOnLoad().RunRange(lo, hi);
  }
  constexpr FieldDescriptor ZeroLoads() const {
    FieldDescriptor f = *this;
    f.zeroLoads = true;
    return f;
  }
  constexpr FieldDescriptor Menu(MenuKey inBox, int at, const char* entry, const char* helpLine,
                                 const char* title = "") const {
    FieldDescriptor f = *this;
    f.box = inBox, f.position = at, f.menuText = entry, f.help = helpLine, f.promptTitle = title;
    return f;
  }
};

// Every field: the set-up fields first, in the order the forms list them,
// then the others in block and offset order.
std::span<const FieldDescriptor> FieldTable();
// The row of that name, or nullptr.
const FieldDescriptor* FindField(std::string_view name);

// The values of the rows the run loop owns, in their image bytes: kept
// before a set-up is applied again to a later run and put back after it.
struct RunOwnedValues {
  std::vector<std::uint8_t> bytes;
};
RunOwnedValues KeepRunOwned(const SimCommon& s);
void RestoreRunOwned(SimCommon& s, const RunOwnedValues& kept);
// The key of the menu entry that shows a row (MenuKey::None for a row that no
// entry shows), and the row that the entry of a key shows, or nullptr.
MenuKey MenuKeyOf(const FieldDescriptor& f);
const FieldDescriptor* FieldOfMenuKey(MenuKey key);

}  // namespace velk
