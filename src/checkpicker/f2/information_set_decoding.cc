#include "checkpicker/f2/information_set_decoding.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "checkpicker/util/bits_set.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

namespace {

uint64_t weight(std::span<const uint64_t> words) {
    uint64_t count = 0;
    for (uint64_t word : words) {
        count += bits_set(word);
    }
    return count;
}

uint64_t weight(const BitVector &bits) { return std::count(bits.begin(), bits.end(), true); }

// Brings the rows into systematic form by column operations, applying each to the syndrome too, so
// that the solutions of the system stay the same. Every row that receives a pivot becomes the unit
// vector of its pivot column.
void make_systematic(PackedBits &rows, BitVector &syndrome) {
    const uint64_t columns = rows.columns();
    // Column operations are row operations on the transpose.
    PackedBits transposed = rows.transposed();
    uint64_t rank = 0;
    for (uint64_t r = 0; r < rows.rows() && rank < columns; ++r) {
        poll_cancellation();
        uint64_t c = rank;
        while (c < columns && !transposed.get(c, r)) {
            ++c;
        }
        if (c == columns) {
            continue;
        }
        if (c != rank) {
            transposed.add_row(c, rank);
            syndrome[rank] = syndrome[rank] ^ syndrome[c];
        }
        for (uint64_t u = 0; u < columns; ++u) {
            if (u != rank && transposed.get(u, r)) {
                // Rows above r are zero in the columns from rank on, so their words can be skipped.
                transposed.add_row(rank, u, r);
                syndrome[u] = syndrome[u] ^ syndrome[rank];
            }
        }
        ++rank;
    }
    rows = transposed.transposed();
}

// Greedy descent: repeatedly adds the first row that lowers the residual weight the most. Returns the
// chosen rows, or absent when the descent stops before the residual is zero.
std::optional<BitVector> descend(const PackedBits &rows, const BitVector &syndrome) {
    PackedBits residual = PackedBits::pack({syndrome}, syndrome.size(), syndrome.size());
    std::span<uint64_t> t = residual.row(0);
    BitVector chosen(rows.rows(), false);
    int64_t w = weight(t);
    while (true) {
        poll_cancellation();
        std::optional<uint64_t> best;
        int64_t best_gain = 0;
        for (uint64_t i = 0; i < rows.rows(); ++i) {
            std::span<const uint64_t> row = rows.row(i);
            int64_t distance = 0;
            for (uint64_t k = 0; k < t.size(); ++k) {
                distance += bits_set(row[k] ^ t[k]);
            }
            if (w - distance > best_gain) {
                best_gain = w - distance;
                best = i;
            }
        }
        if (!best) {
            break;
        }
        add_words(t, rows.row(*best));
        chosen[*best] = !chosen[*best];
        w = weight(t);
    }
    // The residual is the syndrome plus the chosen rows: zero exactly when they solve the system.
    if (w != 0) {
        return std::nullopt;
    }
    return chosen;
}

std::string bits_text(const BitVector &bits) {
    std::string text;
    for (bool bit : bits) {
        text += bit ? '1' : '0';
    }
    return text;
}

}  // namespace

std::optional<BitVector> information_set_decoding(const BitMatrix &h, const BitVector &syndrome, uint64_t attempts,
                                                  bool eliminate, RandomGenerator &generator) {
    if (attempts == 0) {
        return std::nullopt;
    }
    const uint64_t n = h.size();
    if (n == 0) {
        if (weight(syndrome) == 0) {
            return BitVector{};
        }
        return std::nullopt;
    }
    // The rows and the syndrome are compared entry by entry: the syndrome must cover the first row,
    // and every row (the first included) the syndrome.
    const uint64_t columns = h[0].size();
    const uint64_t m = syndrome.size();
    if (columns > 0) {
        check_index(columns - 1, m);
    }
    const PackedBits packed = PackedBits::pack(h, m, m);

    std::optional<BitVector> best;
    for (uint64_t attempt = 0; attempt < attempts; ++attempt) {
        poll_cancellation();
        std::vector<uint64_t> order(n);
        std::iota(order.begin(), order.end(), 0);
        if (n >= 2) {
            shuffle(order, generator);
        }
        PackedBits permuted(n, m);
        for (uint64_t k = 0; k < n; ++k) {
            std::span<const uint64_t> source = packed.row(order[k]);
            std::span<uint64_t> target = permuted.row(k);
            std::copy(source.begin(), source.begin() + target.size(), target.begin());
        }
        BitVector permuted_syndrome = syndrome;
        if (eliminate) {
            make_systematic(permuted, permuted_syndrome);
        }
        const std::optional<BitVector> chosen = descend(permuted, permuted_syndrome);
        if (!chosen) {
            continue;
        }
        BitVector solution(n, false);
        for (uint64_t k = 0; k < n; ++k) {
            solution[order[k]] = (*chosen)[k];
        }
        if (!best || weight(solution) <= weight(*best)) {
            best = std::move(solution);
        }
    }
    if (!best) {
        return std::nullopt;
    }
    BitVector sum(m, false);
    for (uint64_t i = 0; i < n; ++i) {
        if ((*best)[i]) {
            add_assign(sum, h[i]);
        }
    }
    if (sum != syndrome) {
        throw FatalError("information set decoding: the chosen rows sum to " + bits_text(sum) +
                         " instead of the syndrome " + bits_text(syndrome));
    }
    return best;
}

}  // namespace checkpicker
