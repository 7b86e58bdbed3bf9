#include "checkpicker/f2/column_space.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"

namespace checkpicker {

namespace {

// The first set entry of packed words, if any.
std::optional<uint64_t> first_set(std::span<const uint64_t> words) {
    for (uint64_t w = 0; w < words.size(); ++w) {
        if (words[w] != 0) {
            return w * PackedBits::word_bits + std::countr_zero(words[w]);
        }
    }
    return std::nullopt;
}

bool has_entry(std::span<const uint64_t> words, uint64_t entry) {
    return (words[entry / PackedBits::word_bits] >> (entry % PackedBits::word_bits)) & 1;
}

}  // namespace

BitMatrix column_space_basis(const BitMatrix &matrix) {
    if (matrix.empty()) {
        return {};
    }
    const uint64_t rows = matrix.size();
    const uint64_t columns = matrix[0].size();
    // One packed row per column, so that a column is reduced a word at a time.
    const PackedBits by_column = PackedBits::pack(matrix, columns, columns).transposed();
    // Each kept column is reduced by the ones kept before it and has its own pivot, the first entry
    // left set, which no later kept column has: the kept columns are independent.
    PackedBits basis(columns, rows);
    std::vector<uint64_t> pivots;
    for (uint64_t c = 0; c < columns; ++c) {
        poll_cancellation();
        const std::span<uint64_t> reduced = basis.row(pivots.size());
        const std::span<const uint64_t> column = by_column.row(c);
        std::copy(column.begin(), column.end(), reduced.begin());
        for (uint64_t k = 0; k < pivots.size(); ++k) {
            if (has_entry(reduced, pivots[k])) {
                add_words(reduced, basis.row(k));
            }
        }
        if (const std::optional<uint64_t> pivot = first_set(reduced)) {
            pivots.push_back(*pivot);
        }
    }
    BitMatrix result;
    reserve_checked(result, rows, "column space rows");
    for (uint64_t r = 0; r < rows; ++r) {
        result.emplace_back(pivots.size(), false);
    }
    for (uint64_t k = 0; k < pivots.size(); ++k) {
        const std::span<const uint64_t> kept = basis.row(k);
        for (uint64_t w = 0; w < kept.size(); ++w) {
            for (uint64_t bits = kept[w]; bits != 0; bits &= bits - 1) {
                result[w * PackedBits::word_bits + std::countr_zero(bits)][k] = true;
            }
        }
    }
    return result;
}

}  // namespace checkpicker
