// The left null space of a bit matrix, by elimination with row swaps below the pivot only, held in
// O(rows · rank) bits.
#pragma once

#include <cstdint>
#include <vector>

#include "checkpicker/f2/linear_algebra.h"

namespace checkpicker {

// A basis of {v : xor of the rows M[i] with v[i] set is zero} for a matrix M of r rows.
//
// The elimination finds pivots column by column, swapping the pivot row up and adding it into the
// rows below only. Every row that becomes a pivot stays as it is from then on, so the record of row
// operations of any row is the unit vector of its own original row plus a combination of the rows
// that became pivots before: one row index and at most `rank` bits, instead of r bits. Basis vector
// i is such a record: its own row, never a pivot row, plus the pivot rows whose slot bit is set.
class NullSpaceBasis {
   public:
    // The basis of a matrix without rows: no vectors, of length 0.
    NullSpaceBasis() : pivot_bits_(0, 0) {}
    NullSpaceBasis(uint64_t length, std::vector<uint64_t> pivot_rows, std::vector<uint64_t> own_rows,
                   PackedBits pivot_bits);

    // The number of basis vectors, r − rank.
    uint64_t size() const { return own_rows_.size(); }
    // r, the length of every basis vector.
    uint64_t length() const { return length_; }
    uint64_t rank() const { return pivot_rows_.size(); }

    // The set entries of basis vector i, in increasing order (i at or past size() is an index error).
    std::vector<uint64_t> entries(uint64_t i) const;
    // Basis vector i as `length()` booleans.
    BitVector expand(uint64_t i) const;

   private:
    uint64_t length_ = 0;
    // The original row of the pivot found in slot k (the k-th pivot column).
    std::vector<uint64_t> pivot_rows_;
    // Slots ordered by their pivot row, so that entries come out sorted without sorting.
    std::vector<uint64_t> slots_by_row_;
    std::vector<uint64_t> own_rows_;
    // Row i: the slots of the pivot rows in basis vector i.
    PackedBits pivot_bits_;
};

// The basis in elimination order: the records of the rows left at positions rank..r−1 once every
// column has been eliminated, in that order. That order fixes the generators of the check group.
// The matrix must have a row; every row must be as long as the first (longer rows are cut).
NullSpaceBasis null_space_basis(const BitMatrix &matrix);

// The same basis, each vector written out as r booleans: for small matrices.
BitMatrix nullspace(const BitMatrix &matrix);

}  // namespace checkpicker
