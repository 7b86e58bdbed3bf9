#include "checkpicker/f2/null_space.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <utility>

#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

namespace {

constexpr uint64_t word_bits = PackedBits::word_bits;

// Rows eliminated between two poll points within one column: a column of a few hundred thousand
// rows takes several milliseconds.
constexpr uint64_t rows_per_poll = 4096;

}  // namespace

NullSpaceBasis::NullSpaceBasis(uint64_t length, std::vector<uint64_t> pivot_rows, std::vector<uint64_t> own_rows,
                               PackedBits pivot_bits)
    : length_(length),
      pivot_rows_(std::move(pivot_rows)),
      slots_by_row_(pivot_rows_.size()),
      own_rows_(std::move(own_rows)),
      pivot_bits_(std::move(pivot_bits)) {
    std::iota(slots_by_row_.begin(), slots_by_row_.end(), 0);
    std::sort(slots_by_row_.begin(), slots_by_row_.end(),
              [&](uint64_t a, uint64_t b) { return pivot_rows_[a] < pivot_rows_[b]; });
}

std::vector<uint64_t> NullSpaceBasis::entries(uint64_t i) const {
    const uint64_t own = at(own_rows_, i);
    const std::span<const uint64_t> bits = pivot_bits_.row(i);
    std::vector<uint64_t> rows;
    bool own_placed = false;
    for (uint64_t slot : slots_by_row_) {
        if (((bits[slot / word_bits] >> (slot % word_bits)) & 1) == 0) {
            continue;
        }
        // The own row is never a pivot row, so it is never met twice.
        if (!own_placed && own < pivot_rows_[slot]) {
            rows.push_back(own);
            own_placed = true;
        }
        rows.push_back(pivot_rows_[slot]);
    }
    if (!own_placed) {
        rows.push_back(own);
    }
    return rows;
}

BitVector NullSpaceBasis::expand(uint64_t i) const {
    BitVector vector(length_, false);
    for (uint64_t row : entries(i)) {
        vector[row] = true;
    }
    return vector;
}

NullSpaceBasis null_space_basis(const BitMatrix &matrix) {
    const uint64_t columns = at(matrix, 0).size();
    const uint64_t rows = matrix.size();
    const uint64_t max_rank = std::min(rows, columns);
    // Each row holds its entries, then (from the next word boundary) the pivot slots of its record,
    // so that one word-wise addition updates both.
    const uint64_t record_word = word_count(columns);
    const uint64_t record_start = checked_mul(record_word, word_bits, "null space columns");
    PackedBits work = PackedBits::pack(matrix, columns, checked_add(record_start, max_rank, "null space columns"));
    // The original row now at each position.
    std::vector<uint64_t> original(allocatable(rows, sizeof(uint64_t), "null space rows"));
    std::iota(original.begin(), original.end(), 0);
    std::vector<uint64_t> pivot_rows;
    pivot_rows.reserve(max_rank);

    for (uint64_t col = 0; col < columns && pivot_rows.size() < rows; ++col) {
        poll_cancellation();
        const uint64_t rank = pivot_rows.size();
        const uint64_t word = col / word_bits;
        const uint64_t bit = uint64_t{1} << (col % word_bits);
        uint64_t p = rank;
        while (p < rows && (work.row(p)[word] & bit) == 0) {
            ++p;
        }
        if (p == rows) {
            continue;
        }
        if (p != rank) {
            work.swap_rows(rank, p);
            std::swap(original[rank], original[p]);
        }
        // Rows from the pivot down are zero left of col, and the pivot's record has no slot from rank
        // on: the words outside that stretch add nothing.
        const std::span<const uint64_t> pivot = work.row(rank).subspan(word, record_word + word_count(rank) - word);
        const uint64_t slot_word = record_word + rank / word_bits;
        const uint64_t slot_bit = uint64_t{1} << (rank % word_bits);
        for (uint64_t j = rank + 1; j < rows; ++j) {
            const std::span<uint64_t> target = work.row(j);
            if (target[word] & bit) {
                add_words(target.subspan(word, pivot.size()), pivot);
                target[slot_word] ^= slot_bit;  // the pivot row's own unit vector
            }
            if (j % rows_per_poll == 0) {
                poll_cancellation();
            }
        }
        pivot_rows.push_back(original[rank]);
    }

    const uint64_t rank = pivot_rows.size();
    PackedBits pivot_bits(rows - rank, rank);
    for (uint64_t i = rank; i < rows; ++i) {
        const std::span<const uint64_t> record = work.row(i).subspan(record_word, word_count(rank));
        std::copy(record.begin(), record.end(), pivot_bits.row(i - rank).begin());
    }
    std::vector<uint64_t> own_rows(original.begin() + static_cast<std::ptrdiff_t>(rank), original.end());
    return NullSpaceBasis(rows, std::move(pivot_rows), std::move(own_rows), std::move(pivot_bits));
}

BitMatrix nullspace(const BitMatrix &matrix) {
    const NullSpaceBasis basis = null_space_basis(matrix);
    allocatable_bits(checked_mul(basis.size(), basis.length(), "null space vectors"), "null space vectors");
    BitMatrix vectors;
    vectors.reserve(basis.size());
    for (uint64_t i = 0; i < basis.size(); ++i) {
        vectors.push_back(basis.expand(i));
    }
    return vectors;
}

}  // namespace checkpicker
