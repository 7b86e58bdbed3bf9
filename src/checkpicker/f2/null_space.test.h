// The null space by dense elimination, one boolean per entry and an r×r record of the row
// operations: the oracle for the packed routine and for the generator order of the check group.
#pragma once

#include <cstdint>
#include <utility>

#include "checkpicker/f2/linear_algebra.h"

namespace checkpicker::f2_testing {

// Pivots column by column; a missing pivot is swapped up from the first row below that has one;
// only the rows below the pivot are cleared. The basis is the record rows rank..r−1.
inline BitMatrix reference_nullspace(const BitMatrix &matrix) {
    BitMatrix a = matrix;
    const uint64_t rows = a.size();
    BitMatrix e(rows, BitVector(rows, false));
    for (uint64_t i = 0; i < rows; ++i) {
        e[i][i] = true;
    }
    uint64_t rank = 0;
    for (uint64_t col = 0; col < a[0].size(); ++col) {
        if (rank >= rows) {
            continue;
        }
        if (!a[rank][col]) {
            uint64_t p = rank + 1;
            while (p < rows && !a[p][col]) {
                ++p;
            }
            if (p == rows) {
                continue;
            }
            std::swap(a[rank], a[p]);
            std::swap(e[rank], e[p]);
        }
        for (uint64_t j = rank + 1; j < rows; ++j) {
            if (a[j][col]) {
                rowop(a, rank, j);
                rowop(e, rank, j);
            }
        }
        ++rank;
    }
    return BitMatrix(e.begin() + rank, e.end());
}

}  // namespace checkpicker::f2_testing
