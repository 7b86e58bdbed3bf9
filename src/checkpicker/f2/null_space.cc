#include "checkpicker/f2/null_space.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

namespace {

constexpr uint64_t word_bits = PackedBits::word_bits;

// Rows brought up to date between two poll points: a pass over a few hundred thousand rows takes
// tens of milliseconds.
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

namespace {

// Pivots column by column: a missing pivot is swapped up from the first row below that has one,
// and the pivot row is added into the rows below it that have the column, never into rows above.
//
// The pivots of the 64 columns of one word are found on that word alone, exactly as a row-by-row
// elimination would find them; the rest of every row is then brought up to date in one pass, so a
// row is read once per 64 columns instead of once per column.
class Elimination {
   public:
    explicit Elimination(const BitMatrix &matrix)
        : columns_(at(matrix, 0).size()),
          rows_(matrix.size()),
          record_word_(word_count(columns_)),
          record_start_(checked_mul(record_word_, word_bits, "null space columns")),
          work_(PackedBits::pack(matrix, columns_,
                                 checked_add(record_start_, std::min(rows_, columns_), "null space columns"))),
          original_(allocatable(rows_, sizeof(uint64_t), "null space rows")),
          current_(rows_),
          pending_(rows_) {
        std::iota(original_.begin(), original_.end(), 0);
        pivot_rows_.reserve(std::min(rows_, columns_));
    }

    NullSpaceBasis run() {
        for (uint64_t word = 0; word < record_word_ && pivot_rows_.size() < rows_; ++word) {
            const uint64_t first = pivot_rows_.size();
            find_pivots(word);
            if (pivot_rows_.size() > first) {
                add_pending_pivots(word, first);
            }
        }
        return basis();
    }

   private:
    // Finds the pivots of the word's columns, keeping for every row at or below the first of them
    // that word as eliminated so far and the pivots it still has to receive.
    void find_pivots(uint64_t word) {
        const uint64_t first = pivot_rows_.size();
        for (uint64_t position = first; position < rows_; ++position) {
            current_[position] = work_.row(position)[word];
            pending_[position] = 0;
        }
        const uint64_t end = std::min(columns_, (word + 1) * word_bits);
        for (uint64_t col = word * word_bits; col < end && pivot_rows_.size() < rows_; ++col) {
            poll_cancellation();
            const uint64_t rank = pivot_rows_.size();
            const uint64_t bit = uint64_t{1} << (col % word_bits);
            uint64_t p = rank;
            while (p < rows_ && (current_[p] & bit) == 0) {
                ++p;
            }
            if (p == rows_) {
                continue;
            }
            if (p != rank) {
                work_.swap_rows(rank, p);
                std::swap(original_[rank], original_[p]);
                std::swap(current_[rank], current_[p]);
                std::swap(pending_[rank], pending_[p]);
            }
            const uint64_t slot = uint64_t{1} << (rank - first);
            for (uint64_t j = rank + 1; j < rows_; ++j) {
                if (current_[j] & bit) {
                    current_[j] ^= current_[rank];
                    pending_[j] |= slot;
                }
            }
            pivot_rows_.push_back(original_[rank]);
        }
    }

    // Adds into every row the whole pivot rows it received while the word's pivots were found. A
    // pivot row received only earlier pivots of the word, so completing the rows in order gives every
    // later row complete pivot rows to add.
    void add_pending_pivots(uint64_t word, uint64_t first) {
        const uint64_t rank = pivot_rows_.size();
        // Rows from the word's first pivot down are zero left of the word, and no record has a slot
        // from rank on: the words outside this stretch add nothing.
        const uint64_t stretch = record_word_ + word_count(rank) - word;
        // The word's pivots hold slots first..rank-1 of the records.
        const uint64_t slot_word = (record_start_ + first) / word_bits;
        const uint64_t slot_shift = (record_start_ + first) % word_bits;
        for (uint64_t position = first; position < rows_; ++position) {
            if (position % rows_per_poll == 0) {
                poll_cancellation();
            }
            const uint64_t pivots = pending_[position];
            if (pivots == 0) {
                continue;
            }
            const std::span<uint64_t> target = work_.row(position);
            for (uint64_t k = pivots; k != 0; k &= k - 1) {
                add_words(target.subspan(word, stretch), work_.row(first + std::countr_zero(k)).subspan(word, stretch));
            }
            // Each pivot row added brings its own original row: its slot.
            target[slot_word] ^= pivots << slot_shift;
            // The next word exists only when some slot lies in it; the last row's may not.
            const uint64_t spill = slot_shift == 0 ? 0 : pivots >> (word_bits - slot_shift);
            if (spill != 0) {
                target[slot_word + 1] ^= spill;
            }
        }
    }

    // The records of the rows left at positions rank..r−1.
    NullSpaceBasis basis() {
        const uint64_t rank = pivot_rows_.size();
        PackedBits pivot_bits(rows_ - rank, rank);
        for (uint64_t position = rank; position < rows_; ++position) {
            const std::span<const uint64_t> record = work_.row(position).subspan(record_word_, word_count(rank));
            std::copy(record.begin(), record.end(), pivot_bits.row(position - rank).begin());
        }
        std::vector<uint64_t> own_rows(original_.begin() + static_cast<std::ptrdiff_t>(rank), original_.end());
        return NullSpaceBasis(rows_, std::move(pivot_rows_), std::move(own_rows), std::move(pivot_bits));
    }

    uint64_t columns_;
    uint64_t rows_;
    // Each row holds its entries, then (from this word on) the pivot slots of its record, so that one
    // word-wise addition updates both.
    uint64_t record_word_;
    uint64_t record_start_;
    PackedBits work_;
    // Per position: the original row now there, that row's word being eliminated as it stands, and
    // the word's pivots it has received only in that word so far (bit k: the word's k-th pivot).
    std::vector<uint64_t> original_;
    std::vector<uint64_t> current_;
    std::vector<uint64_t> pending_;
    // The original row of the pivot of each slot.
    std::vector<uint64_t> pivot_rows_;
};

}  // namespace

NullSpaceBasis null_space_basis(const BitMatrix &matrix) { return Elimination(matrix).run(); }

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
