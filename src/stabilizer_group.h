// The stabilizer group of the circuit's input state, as generator rows in reduced row echelon form.
#pragma once

#include "core/routines/f2_linalg.h"

namespace checkpicker {

struct StabilizerGroup {
    // Generator rows of length 2n (X bits, then Z bits). Rows that became zero by elimination stay,
    // so the row count is the number of generators given or added, not the rank.
    BitMatrix rows;

    StabilizerGroup() = default;
    // Takes the generators in order and reduces them.
    explicit StabilizerGroup(BitMatrix generators);

    bool empty() const { return rows.empty(); }
};

}  // namespace checkpicker
