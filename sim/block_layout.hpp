// The byte images of SimCommon's eight blocks, produced and read from the
// field table (field_table.hpp), which places and codes every stored field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/field_table.hpp"
#include "sim/sim_common.hpp"

namespace velk {

constexpr int kNumBlocks = 8;
// The bytes an image of each block stores.
inline constexpr std::array<int, kNumBlocks> kStoredBytes{6, 42, 48, 2, 43, 3600, 1905, 953};
// All stored bytes of the eight blocks together.
inline constexpr int kStoredTotal = [] {
  int total = 0;
  for (int b : kStoredBytes) total += b;
  return total;
}();

// Every stored field of the field table, in block and offset order.
const std::vector<const FieldDescriptor*>& StoredFields();
// The stored rows of rows (those of a kind other than NotStored), in block
// and offset order.
std::vector<const FieldDescriptor*> StoredFieldsOf(std::span<const FieldDescriptor> rows);

// The stored bytes of block b (1..8) of s.
std::vector<std::uint8_t> BlockImage(const SimCommon& s, int block);
// All stored bytes of the eight blocks, in block order.
std::vector<std::uint8_t> FullImage(const SimCommon& s);
// Replaces the stored fields of s from an image of the eight blocks in block
// order. An image shorter than kStoredTotal replaces only the bytes it holds;
// the rest keep what s had.
void LoadFullImage(SimCommon& s, const std::uint8_t* data, std::size_t size);

// What is wrong with the set-up in s as a loaded image (a count, kind or
// index out of its range, a string longer than its field), as one line such
// as "NumDD is 200: 0 to 100"; empty when nothing is. The rows of a table
// past its count are not looked at, and an index 0 in a row in use passes
// here: the check before a run (CheckSetup) refuses it.
//
// A coded field (a kind, a direction, the priority) out of its range is
// worded "0 to 2" for a damaged file, or, with kNamedCodes, with its codes
// named as a model writes them: "StateEvents(1).Direction is 7: 0 (either),
// 1 (falling) or 2 (rising)".
enum class CodeWording { kRange, kNamedCodes };
std::optional<std::string> CheckImageRanges(const SimCommon& s, CodeWording wording = CodeWording::kRange);

}  // namespace velk
