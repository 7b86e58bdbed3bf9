/*
 * Implements arithmetic over the two-element field on unpacked bool rows, including row
 * operations, reduced row echelon form, products, transposes and vector addition, along with the
 * word-packed PackedBits. Row lengths are checked with check_index before anything is written, so
 * a short row raises an index error. Sizes are refused through allocatable and checked_mul before
 * any allocation is made, and long loops poll for cancellation. mult_f2 packs B and each row of A
 * into words and xors whole packed rows. Packed rows start zeroed, and only pack_row and flip set
 * bits, so bits past the column count stay zero.
 */
#include "checkpicker/f2/linear_algebra.h"

#include <algorithm>
#include <bit>

#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

BitVector zero_bits(uint64_t count, const char *what) { return BitVector(allocatable_bits(count, what), false); }

// When i equals j, the row plus itself is the zero row, so the first `columns` entries are cleared
// directly; entries past that length are kept.
void rowop(BitMatrix &table, uint64_t i, uint64_t j) {
    if (table.empty() || table[0].empty()) {
        return;
    }
    const uint64_t columns = table[0].size();
    const BitVector &source = at(table, i);
    BitVector &target = at(table, j);
    check_index(columns - 1, source.size());
    check_index(columns - 1, target.size());
    if (i == j) {
        std::fill(target.begin(), target.begin() + columns, false);
        return;
    }
    for (uint64_t c = 0; c < columns; ++c) {
        target[c] = target[c] ^ source[c];
    }
}

// When row rank lacks a pivot, the first lower row among the first k that has one is added into it
// instead of being swapped. Every row, including those past k, is then cleared in the pivot
// column. For example, {{0,1},{1,1}} with k = 2 becomes {{1,0},{1,1}}, and clearing row 1 then
// gives {{1,0},{0,1}}.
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
    // Once every pivot row has its pivot, no later column changes anything.
    for (uint64_t col = 0; col < columns && rank < pivot_rows; ++col) {
        poll_cancellation();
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
        for (uint64_t i = 0; i < rows; ++i) {
            if (i != rank && table[i][col]) {
                rowop(table, rank, i);
            }
        }
        ++rank;
    }
}

namespace {

// Every row must hold at least `columns` entries.
void require_row_length(const BitMatrix &matrix, uint64_t columns) {
    // With zero columns nothing is required, and columns - 1 would wrap around.
    if (columns == 0) {
        return;
    }
    for (const BitVector &row : matrix) {
        check_index(columns - 1, row.size());
    }
}

// The first `columns` entries of `source` (at least that long) into `target`'s words, which it
// overwrites; without a branch on each entry, since random bits would mispredict half of them.
void pack_row(const BitVector &source, uint64_t columns, std::span<uint64_t> target) {
    // The target is cleared first because the loop below only ORs ones in. A bool converts to 0 or
    // 1 before the shift.
    std::fill(target.begin(), target.end(), 0);
    for (uint64_t c = 0; c < columns; ++c) {
        target[c / PackedBits::word_bits] |= uint64_t{source[c]} << (c % PackedBits::word_bits);
    }
}

}  // namespace

// Row j of the product is the xor of the rows l of B for which A[j][l] is set. For example, A's
// row {1, 0, 1} packs to word 0b101, so rows 0 and 2 of B are added. Bits at or past `inner` are
// zero, so every index stays within B's rows.
BitMatrix mult_f2(const BitMatrix &a, const BitMatrix &b) {
    const uint64_t columns = at(b, 0).size();
    const uint64_t inner = b.size();
    const PackedBits packed_b = PackedBits::pack(b, columns, columns);
    require_row_length(a, inner);
    PackedBits product(a.size(), columns);
    // Each row of A packed in turn, so that only its set entries are visited, without a branch on
    // every entry.
    PackedBits a_row(1, inner);
    const std::span<uint64_t> words = a_row.row(0);
    for (uint64_t j = 0; j < a.size(); ++j) {
        poll_cancellation();
        pack_row(a[j], inner, words);
        for (uint64_t w = 0; w < words.size(); ++w) {
            // countr_zero gives the lowest set bit, and bits &= bits - 1 clears it for the next
            // pass.
            for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
                add_words(product.row(j), packed_b.row(w * PackedBits::word_bits + std::countr_zero(bits)));
            }
        }
    }
    BitMatrix result;
    reserve_checked(result, a.size(), "product rows");
    for (uint64_t j = 0; j < a.size(); ++j) {
        result.push_back(product.unpack_row(j, 0, columns));
    }
    return result;
}

BitMatrix transpose(const BitMatrix &matrix) {
    const uint64_t columns = at(matrix, 0).size();
    require_row_length(matrix, columns);
    // One row per column: the vector itself and its words, each row a separate allocation.
    const uint64_t row_bytes = checked_add(sizeof(BitVector), 8 * word_count(matrix.size()), "transposed rows");
    // With no columns the result is empty. Each of the `columns` rows is sized by the input's row
    // count.
    BitMatrix result(allocatable(columns, row_bytes, "transposed rows"), BitVector(matrix.size(), false));
    for (uint64_t i = 0; i < matrix.size(); ++i) {
        poll_cancellation();
        for (uint64_t c = 0; c < columns; ++c) {
            result[c][i] = matrix[i][c];
        }
    }
    return result;
}

void add_assign(BitVector &a, const BitVector &b) {
    // An empty `a` returns before the length check, so `b` may then have any length.
    if (a.empty()) {
        return;
    }
    check_index(a.size() - 1, b.size());
    for (uint64_t k = 0; k < a.size(); ++k) {
        a[k] = a[k] ^ b[k];
    }
}

// The row count times the words per row is checked for overflow, then checked again as a byte
// count. Every word starts at zero.
PackedBits::PackedBits(uint64_t rows, uint64_t columns)
    : rows_(rows),
      columns_(columns),
      words_per_row_(word_count(columns)),
      words_(allocatable(checked_mul(rows, words_per_row_, "packed bit words"), sizeof(uint64_t), "packed bit words"),
             0) {}

// `width` can make the rows wider than the entries copied, and the extra entries stay zero.
PackedBits PackedBits::pack(const BitMatrix &matrix, uint64_t columns, uint64_t width) {
    require_row_length(matrix, columns);
    PackedBits packed(matrix.size(), std::max(columns, width));
    for (uint64_t r = 0; r < matrix.size(); ++r) {
        poll_cancellation();
        pack_row(matrix[r], columns, packed.row(r));
    }
    return packed;
}

bool PackedBits::get(uint64_t r, uint64_t column) const {
    check_index(column, columns_);
    return (row(r)[column / word_bits] >> (column % word_bits)) & 1;
}

void PackedBits::flip(uint64_t r, uint64_t column) {
    check_index(column, columns_);
    row(r)[column / word_bits] ^= uint64_t{1} << (column % word_bits);
}

std::span<uint64_t> PackedBits::row(uint64_t r) {
    check_index(r, rows_);
    return std::span<uint64_t>(words_).subspan(r * words_per_row_, words_per_row_);
}

std::span<const uint64_t> PackedBits::row(uint64_t r) const {
    check_index(r, rows_);
    return std::span<const uint64_t>(words_).subspan(r * words_per_row_, words_per_row_);
}

// Clamping skip to words_per_row_ keeps the subspans in range when from_column lies past the last
// word; from_column 130, for instance, skips 2 words.
void PackedBits::add_row(uint64_t source, uint64_t target, uint64_t from_column) {
    const uint64_t skip = std::min(from_column / word_bits, words_per_row_);
    add_words(row(target).subspan(skip), row(source).subspan(skip));
}

void PackedBits::swap_rows(uint64_t a, uint64_t b) {
    std::span<uint64_t> first = row(a);
    std::span<uint64_t> second = row(b);
    std::swap_ranges(first.begin(), first.end(), second.begin());
}

BitVector PackedBits::unpack_row(uint64_t r, uint64_t from, uint64_t count) const {
    if (count > 0 && (from >= columns_ || count > columns_ - from)) {
        throw_index_error(std::max(from, columns_), columns_);  // from + count - 1 may not fit 64 bits
    }
    std::span<const uint64_t> words = row(r);
    BitVector entries(count, false);
    for (uint64_t k = 0; k < count; ++k) {
        const uint64_t c = from + k;
        entries[k] = (words[c / word_bits] >> (c % word_bits)) & 1;
    }
    return entries;
}

PackedBits PackedBits::transposed() const {
    // The result starts all zero, so flipping (c, r) for each set bit (r, c) copies the matrix
    // into its transpose.
    PackedBits result(columns_, rows_);
    for (uint64_t r = 0; r < rows_; ++r) {
        poll_cancellation();
        std::span<const uint64_t> words = row(r);
        for (uint64_t w = 0; w < words_per_row_; ++w) {
            // Visit only the set bits.
            for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
                result.flip(w * word_bits + std::countr_zero(bits), r);
            }
        }
    }
    return result;
}

// For example, 131 bits gives 2 + 1 = 3 words.
uint64_t word_count(uint64_t bits) { return bits / PackedBits::word_bits + (bits % PackedBits::word_bits != 0); }

void add_words(std::span<uint64_t> target, std::span<const uint64_t> source) {
    // A source longer than the target is allowed, and its extra words are ignored.
    if (source.size() < target.size()) {
        throw_index_error(target.size() - 1, source.size());
    }
    for (uint64_t w = 0; w < target.size(); ++w) {
        target[w] ^= source[w];
    }
}

}  // namespace checkpicker
