// Dense linear algebra over the two-element field, one boolean per entry.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace checkpicker {

using BitVector = std::vector<bool>;
// A sequence of rows; its column count is the length of the first row.
using BitMatrix = std::vector<BitVector>;

// `count` false entries; a count that could never be held is refused (SizeOverflow naming `what`).
BitVector zero_bits(uint64_t count, const char *what);

// row j ^= row i over the first row's length; nothing happens to an empty table.
void rowop(BitMatrix &table, uint64_t i, uint64_t j);

// Reduced row echelon form in place, pivots taken from the first k rows only, rows never
// swapped and never dropped (dependent rows stay as zero rows). The table must have a row.
void row_echelon(BitMatrix &table, uint64_t k);

// The product A·B: as many rows as A, each as long as B's first row. B must have a row; every row
// of A must have at least B.size() entries (further entries are ignored).
BitMatrix mult_f2(const BitMatrix &a, const BitMatrix &b);

// T[c][i] = M[i][c]: one row per entry of M's first row. The matrix must have a row.
BitMatrix transpose(const BitMatrix &matrix);

// a ^= b over a's length; b must be at least as long as a.
void add_assign(BitVector &a, const BitVector &b);

// Rows of bits packed 64 to a word (entry k of a row is bit k % 64 of word k / 64), for the routines
// that eliminate on matrices of thousands of rows and columns. Bits past the column count stay zero.
class PackedBits {
   public:
    static constexpr uint64_t word_bits = 64;

    PackedBits(uint64_t rows, uint64_t columns);
    // The first `columns` entries of every row of `matrix` (a shorter row is an index error), in rows
    // of max(columns, width) entries.
    static PackedBits pack(const BitMatrix &matrix, uint64_t columns, uint64_t width);

    uint64_t rows() const { return rows_; }
    uint64_t columns() const { return columns_; }
    bool get(uint64_t row, uint64_t column) const;
    void flip(uint64_t row, uint64_t column);
    std::span<uint64_t> row(uint64_t r);
    std::span<const uint64_t> row(uint64_t r) const;
    // row target ^= row source, skipping the words before `from_column`'s word (known to be zero
    // in the source).
    void add_row(uint64_t source, uint64_t target, uint64_t from_column = 0);
    void swap_rows(uint64_t a, uint64_t b);
    // The entries [from, from + count) of a row.
    BitVector unpack_row(uint64_t r, uint64_t from, uint64_t count) const;
    PackedBits transposed() const;

   private:
    uint64_t rows_;
    uint64_t columns_;
    uint64_t words_per_row_;
    std::vector<uint64_t> words_;
};

// The words that hold `bits` bits, rounded up (without the overflow of (bits + 63) / 64 near 2^64).
uint64_t word_count(uint64_t bits);

// target ^= source, word by word over target's length; source must be at least as long.
void add_words(std::span<uint64_t> target, std::span<const uint64_t> source);

}  // namespace checkpicker
