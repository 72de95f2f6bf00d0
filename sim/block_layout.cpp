#include "sim/block_layout.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>

#include "base/text_format.hpp"

namespace velk {

namespace {

int BlockStart(int block) {
  int at = 0;
  for (int b = 1; b < block; ++b) at += kStoredBytes[b - 1];
  return at;
}

}  // namespace

std::vector<const FieldDescriptor*> StoredFieldsOf(std::span<const FieldDescriptor> rows) {
  std::vector<const FieldDescriptor*> stored;
  for (const auto& f : rows)
    if (f.Stored()) stored.push_back(&f);
  std::stable_sort(stored.begin(), stored.end(), [](auto* x, auto* y) {
    return x->block != y->block ? x->block < y->block : x->offset < y->offset;
  });
  return stored;
}

const std::vector<const FieldDescriptor*>& StoredFields() {
  static const std::vector<const FieldDescriptor*> stored = StoredFieldsOf(FieldTable());
  return stored;
}

std::vector<std::uint8_t> BlockImage(const SimCommon& s, int block) {
  std::vector<std::uint8_t> out(kStoredBytes.at(block - 1), 0);
  for (const FieldDescriptor* f : StoredFields())
    if (f->block == block) f->put(s, out.data() + f->offset);
  return out;
}

std::vector<std::uint8_t> FullImage(const SimCommon& s) {
  std::vector<std::uint8_t> out;
  out.reserve(kStoredTotal);
  for (int b = 1; b <= kNumBlocks; ++b) {
    const auto img = BlockImage(s, b);
    out.insert(out.end(), img.begin(), img.end());
  }
  return out;
}

void LoadFullImage(SimCommon& s, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image = FullImage(s);
  if (size != 0) std::memcpy(image.data(), data, std::min<std::size_t>(size, image.size()));
  for (const FieldDescriptor* f : StoredFields()) f->get(s, image.data() + BlockStart(f->block) + f->offset);
}

std::optional<std::string> CheckImageRanges(const SimCommon& s, CodeWording wording) {
  // Each message names the field as the model's code writes it, its value
  // and what is allowed: the range, or for a coded field with its codes
  // named, "0 (DD), 1 (SS) or 2 (XX)".
  // A field of a table row is named by the row ("RecordedVars(3).") and its
  // own name; the name, like the message, is made only for a value that is
  // refused, since every row of both tables is looked at before each run.
  struct Row {
    const char* table = nullptr;  // none for a scalar field
    int index = 0;
  };
  auto fieldName = [](Row row, std::string_view name) {
    std::string field;
    if (row.table != nullptr) field = std::string(row.table) + "(" + std::to_string(row.index) + ").";
    return field + std::string(name);
  };
  auto range = [wording, &fieldName](Row row, std::string_view name, long v, long lo, long hi,
                                     std::span<const char* const> codes = {}) -> std::optional<std::string> {
    if (v >= lo && v <= hi) return std::nullopt;
    const std::string field = fieldName(row, name);
    std::string allowed = std::to_string(lo) + " to " + std::to_string(hi);
    if (wording == CodeWording::kNamedCodes && codes.size() > 0) {
      allowed.clear();
      long k = 0;
      for (const char* code : codes) {
        if (k > 0) allowed += k + 1 == static_cast<long>(codes.size()) ? " or " : ", ";
        allowed += std::to_string(k++) + " (" + std::string(TrimBlanks(code)) + ")";
      }
    }
    return field + " is " + std::to_string(v) + ": " + allowed;
  };
  // A watched kind may also be the constant's (the run stops on it with its
  // illegal-variable error), so a model is told the three it means.
  const std::span<const char* const> kinds = std::span(KindNames).first(3);
  // The words of the codes that have no shared name table.
  static constexpr std::array<const char*, 3> kDirectionWords{"either", "falling", "rising"};
  static constexpr std::array<const char*, 4> kThresholdWords{"DD", "SS", "XX", "Constant"};
  auto text = [&fieldName](Row row, std::string_view name, int length, long most) -> std::optional<std::string> {
    if (length <= most) return std::nullopt;
    return fieldName(row, name) + " is " + std::to_string(length) + " characters long: at most " + std::to_string(most);
  };
  std::optional<std::string> bad;
  // The checked scalars first, in block order: a table's rows are looked at
  // only when its count is in range.
  for (const FieldDescriptor* f : StoredFields()) {
    if (!f->checkedOnLoad) continue;
    if (f->text) {
      // A string's image begins with its length, which a damaged file may
      // give beyond the field.
      std::uint8_t image[256];
      if (f->size > static_cast<int>(sizeof image)) throw std::logic_error(std::string("text field too long: ") + f->name);
      f->put(s, image);
      bad = text({}, f->name, image[0], static_cast<long>(f->runHigh));
    } else if (!(f->zeroLoads && f->number(s) == 0)) {
      bad = range({}, f->name, static_cast<long>(f->number(s)), static_cast<long>(f->runLow), static_cast<long>(f->runHigh),
                  f->form == FormKind::Priority ? std::span<const char* const>(PriorityNames)
                                                : std::span<const char* const>{});
    }
    if (bad) return bad;
  }
  for (int i = 1; i <= s.NumStateEvents; ++i) {
    const StateEventSpec& e = s.StateEvents(i);
    const Row at{"StateEvents", i};
    // Index 0 is what an untouched row holds: a set-up saved with such rows
    // still loads, and the check before a run (CheckSetup) refuses it there.
    // A watched kind may be any kind that has a name, the constant's too:
    // the run stops on that one with its illegal-variable error.
    if ((bad = range(at, "VarKind", e.VarKind, 0, ThresholdKind::Constant, kinds)) ||
        (bad = range(at, "VarIndex", e.VarIndex, 0, kMaxEquations)) ||
        (bad = range(at, "Direction", e.Direction, 0, Direction::Rising, kDirectionWords)) ||
        (bad = range(at, "ThresholdKind", e.ThresholdKind, 0, ThresholdKind::Constant, kThresholdWords)) ||
        (e.ThresholdKind < ThresholdKind::Constant &&
         (bad = range(at, "ThresholdIndex", e.ThresholdIndex(), 0, kMaxEquations))))
      return bad;
  }
  for (int i = 2; i <= kMaxRecorded; ++i) {
    const RecordedVarSpec& r = s.RecordedVars(i);
    const Row at{"RecordedVars", i};
    if ((bad = text(at, "Title", r.Title.RawLength(), r.Title.kMax))) return bad;
    if (i > s.NumRecorded) continue;
    if ((bad = range(at, "VarKind", r.VarKind, 0, VarKind::XX, kinds)) ||
        (bad = range(at, "VarIndex", r.VarIndex, 0, kMaxEquations)))
      return bad;
  }
  return std::nullopt;
}

}  // namespace velk
