// Random bit matrices and ranks for the tests of the routines over the two-element field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>

#include "checkpicker/f2/linear_algebra.h"

namespace checkpicker::f2_testing {

inline BitMatrix random_matrix(std::mt19937_64 &rng, uint64_t rows, uint64_t columns, double density) {
    std::bernoulli_distribution bit(density);
    BitMatrix matrix(rows, BitVector(columns));
    for (BitVector &row : matrix) {
        for (uint64_t c = 0; c < columns; ++c) {
            row[c] = bit(rng);
        }
    }
    return matrix;
}

inline uint64_t rank_of(BitMatrix matrix) {
    if (matrix.empty() || matrix[0].empty()) {
        return 0;
    }
    row_echelon(matrix, matrix.size());
    return std::count_if(matrix.begin(), matrix.end(),
                         [](const BitVector &row) { return std::find(row.begin(), row.end(), true) != row.end(); });
}

}  // namespace checkpicker::f2_testing
