/*
 * Gauss-Jordan elimination over the two-element field on boolean rows: row_echelon reduces a table
 * using only rowop, which XORs one row into another, so rows never move, and both refuse a row
 * shorter than the first before changing anything.
 */
#include "core/routines/f2_linalg.h"

#include <algorithm>

#include "core/errors.h"

namespace checkpicker {

void rowop(BitMatrix &table, uint64_t i, uint64_t j) {
    if (table.empty() || table[0].empty()) {
        return;
    }
    const uint64_t columns = table[0].size();
    const BitVector &source = at(table, i);
    BitVector &target = at(table, j);
    check_index(columns - 1, source.size());
    check_index(columns - 1, target.size());
    // A row added to itself is zero.
    if (i == j) {
        std::fill(target.begin(), target.begin() + columns, false);
        return;
    }
    for (uint64_t c = 0; c < columns; ++c) {
        target[c] = target[c] ^ source[c];
    }
}

void row_echelon(BitMatrix &table, uint64_t k) {
    const uint64_t columns = at(table, 0).size();
    const uint64_t rows = table.size();
    const uint64_t pivot_rows = std::min<uint64_t>(k, rows);
    // Refuse a short row before anything changes.
    for (const BitVector &row : table) {
        if (columns > 0) {
            check_index(columns - 1, row.size());
        }
    }
    uint64_t rank = 0;
    for (uint64_t col = 0; col < columns; ++col) {
        if (rank >= pivot_rows) {
            continue;
        }
        // No pivot here: the first later pivot row that has one is added in, not swapped; e.g.
        // {{0,1},{1,1}} with k 2 makes row 0 {1,0}, then row 1 {0,1}.
        if (!table[rank][col]) {
            uint64_t p = rank + 1;
            while (p < pivot_rows && !table[p][col]) {
                ++p;
            }
            if (p == pivot_rows) {
                continue;
            }
            rowop(table, p, rank);
        }
        // Rows past k are cleared too, though they never give a pivot.
        for (uint64_t i = 0; i < rows; ++i) {
            if (i != rank && table[i][col]) {
                rowop(table, rank, i);
            }
        }
        ++rank;
    }
}

}  // namespace checkpicker
