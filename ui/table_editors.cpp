/*
 * Edits the initial values, the recorded variables and the state events one row at a time in
 * pop-up windows. Each editor keeps a working row in local variables, and its entry fields read
 * and write that row through references. EditLoop moves the row between the locals and the table
 * in Sim as the index changes, and passes marker fields to a callback that can open a picker. The
 * table therefore changes only when the user moves to another row or leaves the editor, and
 * leaving with Esc stores the row too.
 */
#include "ui/table_editors.hpp"

#include <string>

#include "base/text_format.hpp"
#include "sim/name_tables.hpp"
#include "sim/sim_common.hpp"
#include "ui/entry_screen.hpp"
#include "ui/line_editor.hpp"
#include "ui/prompts.hpp"
#include "ui/window.hpp"

namespace velk {

namespace {

constexpr EntryColors kFieldColors{0x1B, 0x4F, 0x14, 0x17};
constexpr std::uint8_t kHeadingAttr = 0x1B;
// The prompts of the protected index and kind-name fields take their colour.
constexpr std::uint8_t kProtectedPromptAttr = 0x17;
constexpr int kPopRow = 5, kPopCol = 5;
const std::string kDot = "\xF9";

// Field builders; rows and columns are inside the window.
EntryField FieldAt(const Window& w, FieldKind kind, int row, int col, int width) {
  // Window positions become screen positions here, once, so the field itself needs no window
  // later.
  EntryField f;
  f.kind = kind;
  f.row = w.ScreenRow(row);
  f.col = w.ScreenCol(col);
  f.width = width;
  return f;
}

// Has no set, since it only shows a value; get reads through its captures, so the text follows the
// index and the row after each load.
EntryField Protected(const Window& w, int row, int col, int width, std::function<std::string()> get) {
  EntryField f = FieldAt(w, FieldKind::kText, row, col, width);
  f.isProtected = true;
  f.get = std::move(get);
  return f;
}

// Choosing it makes Edit return kMarker, and EditLoop passes the field number to the editor's
// callback.
EntryField Marker(const Window& w, int row, int col) {
  EntryField f = FieldAt(w, FieldKind::kMarker, row, col, 1);
  f.get = [] { return std::string("!"); };
  return f;
}

// The lambdas keep a reference to target, which must outlive the EntryScreen; the editors declare
// their locals ahead of the screen, so these are destroyed after it.
EntryField RealField(const Window& w, int row, int col, Real& target) {
  EntryField f = FieldAt(w, FieldKind::kReal, row, col, 19);
  f.pad = '_';
  f.get = [&target] { return std::string(TrimBlanks(EntryScreen::RealText(target, 19, 8))); };
  f.set = [&target](const std::string& t) {
    const auto v = ParseReal(t);
    // False refuses the text and leaves target as it was.
    if (!v) return false;
    target = *v;
    return true;
  };
  return f;
}

EntryField IndexField(const Window& w, int row, int col, std::uint16_t& target) {
  EntryField f = FieldAt(w, FieldKind::kInteger, row, col, 3);
  f.get = [&target] { return EntryScreen::IntegerText(target, 3); };
  f.set = [&target](const std::string& t) {
    const auto v = ParseInteger(t);
    // Checked before narrowing to 16 bits, where 65537 would turn into 1. Both 0 and 100 are
    // accepted.
    if (!v || *v < 0 || *v > 100) return false;
    target = static_cast<std::uint16_t>(*v);
    return true;
  };
  return f;
}

// The common loop: edit the working row, move with PgDn and PgUp, act on
// markers, store the row back when the index moves or the editor is left.
template <class Load, class Store, class OnMarker>
void EditLoop(EntryScreen& screen, int& index, int first, int last, Load load, Store store, OnMarker marker) {
  // The field number is kept across rows, so a move with PgDn or PgUp goes on in the same field.
  int field = screen.FirstEditable();
  load();
  for (;;) {
    const EntryCommand cmd = screen.Edit(field);
    if (cmd == EntryCommand::kPgDn) {
      if (index < last) {
        // Store, step and load must keep this order: both callbacks use index, so stepping first
        // would write this row over its neighbour. At the last row PgDn does nothing.
        store();
        ++index;
        load();
      }
    } else if (cmd == EntryCommand::kPgUp) {
      if (index > first) {
        store();
        --index;
        load();
      }
    } else if (cmd == EntryCommand::kMarker) {
      marker(field);
    } else if (cmd == EntryCommand::kDone || cmd == EntryCommand::kEscape) {
      store();
      return;
    }
  }
}

}  // namespace

void InitialValueTable() {
  SimCommon& s = Sim;
  Window w(5, 5, 76, 10, " Initialize SS(" + kDot + "), DD(" + kDot + "), and XX(" + kDot + ") ", WindowColors{},
           kPopUpWindow);
  w.Write(1, 1, "index         SS(" + kDot + ")                 DD(" + kDot + ")                 XX(" + kDot + ")",
          kHeadingAttr);
  w.Write(2, 1, "-----  -------------------   -------------------   -------------------", kHeadingAttr);
  w.Write(3, 5, ")", kProtectedPromptAttr);
  int index = 1;
  // Working copies of one index of all three arrays, loaded and stored together.
  Real ss, dd, xx;
  EntryScreen screen(kFieldColors);
  screen.Add(Protected(w, 3, 2, 3, [&] { return Int(index, 3); }));
  screen.Add(RealField(w, 3, 8, ss));
  screen.Add(RealField(w, 3, 30, dd));
  screen.Add(RealField(w, 3, 52, xx));
  EditLoop(
      screen, index, 1, kMaxEquations, [&] { ss = s.SS(index), dd = s.DD(index), xx = s.XX(index); },
      [&] { s.SS(index) = ss, s.DD(index) = dd, s.XX(index) = xx; }, [](int) {});
}

void RecordedVarTable() {
  SimCommon& s = Sim;
  Window w(5, 5, 42, 10, " Variables to Record ", WindowColors{}, kPopUpWindow);
  w.Write(1, 1, "index  Variable   Description    ", kHeadingAttr);
  w.Write(2, 1, "-----  --------   ---------------", kHeadingAttr);
  w.Write(3, 1, "   1)  TNOW       Simulated Time ");
  // Row 1 is shown as fixed text for the simulated time and cannot be edited, so a count of 1 or
  // less leaves nothing to do but wait for a key.
  if (s.NumRecorded <= 1) {
    w.Write(4, 25, "exits");
    w.WaitForKey(4, 20, "[ESC]", 0x4F);
    return;
  }
  w.Write(4, 5, ")", kProtectedPromptAttr);
  w.Write(4, 11, "(", kProtectedPromptAttr);
  w.Write(4, 15, ")");
  int index = 2;
  RecordedVarSpec row;
  EntryScreen screen(kFieldColors);
  screen.Add(Protected(w, 4, 2, 3, [&] { return Int(index, 3); }));
  screen.Add(Protected(w, 4, 9, 2, [&] { return std::string(KindName(row.VarKind)); }));
  screen.Add(Marker(w, 4, 8));
  screen.Add(IndexField(w, 4, 12, row.VarIndex));
  EntryField title = FieldAt(w, FieldKind::kText, 4, 19, 15);
  title.pad = '_';
  title.get = [&] { return row.Title.str(); };
  title.set = [&](const std::string& t) {
    row.Title = t;
    return true;
  };
  screen.Add(title);
  EditLoop(
      screen, index, 2, s.NumRecorded, [&] { row = s.RecordedVars(index); }, [&] { s.RecordedVars(index) = row; },
      [&](int) { row.VarKind = static_cast<std::uint8_t>(PickVarKind(kPopRow, kPopCol, row.VarKind, 3)); });
}

// Chooses the form by size: 0.5 gives 0.500000000, 120 gives 120.00000, and 99 itself falls to the
// second form. Zero, negative and very small values, and those from 999999 up, are written
// scientific.
std::string ToleranceText(double t) {
  // Bounds as 6-byte reals, the form the tolerance is stored in.
  if (t > 0.000001_r && t < 99.0_r) return std::string(TrimBlanks(Fix(t, 13, 9)));
  if (t >= 99.0_r && t < 999999.0_r) return std::string(TrimBlanks(Fix(t, 13, 5)));
  return std::string(TrimBlanks(Sci(t, 13)));
}

std::string ThresholdText(const StateEventSpec& e) {
  if (e.ThresholdKind == ThresholdKind::Constant) {
    const double v = e.ThresholdValue();
    // The magnitude decides the form, so -2.5 is shown as -2.500000000; zero falls below the lower
    // bound and goes scientific.
    const double a = v < 0 ? -v : v;
    if (a > 0.0001_r && a < 999999.0_r) return std::string(TrimBlanks(Fix(v, 19, 9)));
    return std::string(TrimBlanks(Sci(v, 19)));
  }
  // Other kinds refer to an indexed variable, so the index is shown in place of a value.
  return std::string(KindName(e.ThresholdKind)) + "(" + Int(e.ThresholdIndex(), 3) + ")";
}

void StateEventTable() {
  SimCommon& s = Sim;
  Window w(5, 5, 76, 10, " d(" + kDot + ")/dT threshold crossings ", WindowColors{}, kPopUpWindow);
  w.Write(1, 1, "index  Variable   Direction   Tolerance       Threshold    ", kHeadingAttr);
  w.Write(2, 1, "-----  --------   ---------   -------------   -------------", kHeadingAttr);
  w.Write(3, 5, ")", kProtectedPromptAttr);
  w.Write(3, 11, "(", kProtectedPromptAttr);
  w.Write(3, 15, ")");
  int index = 1;
  StateEventSpec row;
  EntryScreen screen(kFieldColors);
  screen.Add(Protected(w, 3, 2, 3, [&] { return Int(index, 3); }));
  screen.Add(Protected(w, 3, 9, 2, [&] { return std::string(KindName(row.VarKind)); }));
  screen.Add(Protected(w, 3, 22, 3, [&] { return std::string(DirectionName(row.Direction)); }));
  screen.Add(Protected(w, 3, 31, 13, [&] { return ToleranceText(row.Tolerance); }));
  screen.Add(Protected(w, 3, 47, 19, [&] { return ThresholdText(row); }));
  // Add returns the field's number, which the marker callback compares to tell the four markers
  // apart.
  const int kindMarker = screen.Add(Marker(w, 3, 8));
  screen.Add(IndexField(w, 3, 12, row.VarIndex));
  const int directionMarker = screen.Add(Marker(w, 3, 18));
  const int toleranceMarker = screen.Add(Marker(w, 3, 30));
  const int thresholdMarker = screen.Add(Marker(w, 3, 46));
  // With no state events the editor still opens on row 1; the count itself is not changed here.
  const int last = s.NumStateEvents < 1 ? 1 : s.NumStateEvents;
  EditLoop(
      screen, index, 1, last, [&] { row = s.StateEvents(index); }, [&] { s.StateEvents(index) = row; },
      [&](int field) {
        if (field == kindMarker) {
          row.VarKind = static_cast<std::uint8_t>(PickVarKind(kPopRow, kPopCol, row.VarKind, 2));
        } else if (field == directionMarker) {
          row.Direction = static_cast<std::uint8_t>(PickDirection(kPopRow, kPopCol, row.Direction));
        } else if (field == toleranceMarker) {
          row.Tolerance = AskReal(kPopRow, kPopCol, 0, 0, row.Tolerance, " Threshold Tolerance ", "value: ");
        } else if (field == thresholdMarker) {
          // The new kind decides the next prompt: a constant asks for a number, any other kind for
          // an index from 1 to 100. Picking the same kind again is thus the way to change its
          // value.
          row.ThresholdKind = static_cast<std::uint8_t>(PickVarKind(kPopRow, kPopCol, row.ThresholdKind, 4));
          if (row.ThresholdKind == ThresholdKind::Constant) {
            row.SetThresholdValue(AskReal(kPopRow, kPopCol, 0, 0, row.ThresholdValue(), " Constant ", "value: "));
          } else {
            const std::string title = std::string(" ") + KindName(row.ThresholdKind) + "(n) ";
            row.SetThresholdIndex(static_cast<std::uint16_t>(
                AskInteger(kPopRow, kPopCol, 1, 100, row.ThresholdIndex(), title, "n = ")));
          }
        }
      });
}

}  // namespace velk
