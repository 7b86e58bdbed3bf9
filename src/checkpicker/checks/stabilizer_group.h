// The stabilizer group of the circuit's input state, as generator rows in reduced row echelon form.
#pragma once

#include <cstdint>

#include "checkpicker/f2/linear_algebra.h"

namespace checkpicker {

struct StabilizerGroup {
    // Generator rows of length 2n (X bits, then Z bits). Rows that became zero by elimination stay,
    // so the row count is the number of generators given or added, not the rank.
    BitMatrix rows;

    StabilizerGroup() = default;
    // Takes the generators in order and reduces them.
    explicit StabilizerGroup(BitMatrix generators);

    bool empty() const { return rows.empty(); }

    // Adds Z on qubit q of n (a row of length 2n) and reduces again. q >= n is an index error that
    // leaves the group as it was.
    void add_ancilla(uint64_t q, uint64_t n);

    // The quotient map N (2n rows): v·N is zero exactly when v is a product of generators, signs
    // ignored. A group spanning all 2n dimensions gives 2n rows of length 0. The group must have a row.
    BitMatrix get_nullspace() const;
};

}  // namespace checkpicker
