// Dense linear algebra over the two-element field, one boolean per entry.
#pragma once

#include <cstdint>
#include <vector>

namespace checkpicker {

using BitVector = std::vector<bool>;
// A sequence of rows; its column count is the length of the first row.
using BitMatrix = std::vector<BitVector>;

// row j ^= row i over the first row's length; nothing happens to an empty table.
void rowop(BitMatrix &table, uint64_t i, uint64_t j);

// Reduced row echelon form in place, pivots taken from the first k rows only, rows never
// swapped and never dropped (dependent rows stay as zero rows). The table must have a row.
void row_echelon(BitMatrix &table, uint64_t k);

}  // namespace checkpicker
