/*
 * Tests information_set_decoding on hand-made systems, on random systems whose solvability is
 * settled by comparing ranks, and against an entry-by-entry reference of one eliminating attempt.
 * Several tests replay the attempt's permutation by copying the generator before the call and
 * shuffling 0..n-1 with the copy. This works because an attempt's only draw is that shuffle, so
 * the copy yields the same order the decoder used. The same fact lets a call with k attempts be
 * compared with k single-attempt calls on one stream. The helpers stay on unpacked BitVector rows
 * so that they check the packed code independently.
 */
#include "checkpicker/f2/information_set_decoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <tuple>

#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

// The xor of the rows picked by `e`.
BitVector sum_of_rows(const BitMatrix &h, const BitVector &e, uint64_t columns) {
    // The sum has exactly `columns` entries; add_assign ignores any entries of a picked row past
    // that length and refuses a shorter row.
    BitVector sum(columns, false);
    for (uint64_t i = 0; i < h.size(); ++i) {
        if (e[i]) {
            add_assign(sum, h[i]);
        }
    }
    return sum;
}

// The copy is taken by value so the caller's matrix is untouched. With k equal to the row count
// every row may give a pivot, and rows that depend on earlier ones end as zero rows, so the
// nonzero rows left are the rank.
uint64_t rank_of(BitMatrix matrix) {
    row_echelon(matrix, matrix.size());
    return std::count_if(matrix.begin(), matrix.end(),
                         [](const BitVector &row) { return std::find(row.begin(), row.end(), true) != row.end(); });
}

uint64_t weight(const BitVector &bits) { return std::count(bits.begin(), bits.end(), true); }

// One attempt with elimination, entry by entry, on the rows in the given order: the systematic form
// by column operations, then the greedy descent. The solution is indexed like h.
std::optional<BitVector> reference_attempt(const BitMatrix &h, BitVector s, const std::vector<uint64_t> &order) {
    const uint64_t n = h.size();
    const uint64_t m = s.size();
    // p holds the rows in shuffled order, so index k of e below refers to h[order[k]].
    BitMatrix p;
    for (uint64_t k : order) {
        p.push_back(h[k]);
    }
    uint64_t rank = 0;
    // Each column operation is applied to every row and to s alike, so any set of rows summing to
    // s still does. Row r either gives a new pivot column `rank` or, if it has no one from column
    // rank on, is skipped.
    for (uint64_t r = 0; r < n && rank < m; ++r) {
        uint64_t c = rank;
        while (c < m && !p[r][c]) {
            ++c;
        }
        if (c == m) {
            continue;
        }
        // Column c is added into column rank instead of swapping them, which puts a one at
        // p[r][rank].
        if (c != rank) {
            for (BitVector &row : p) {
                row[rank] = row[rank] ^ row[c];
            }
            s[rank] = s[rank] ^ s[c];
        }
        // After this loop row r is the unit vector of column rank, matching the systematic form
        // the decoder builds.
        for (uint64_t u = 0; u < m; ++u) {
            if (u != rank && p[r][u]) {
                for (BitVector &row : p) {
                    row[u] = row[u] ^ row[rank];
                }
                s[u] = s[u] ^ s[rank];
            }
        }
        ++rank;
    }
    // Greedy descent: d is the weight of row xor residual, so w - d is the drop in residual
    // weight. The strict > keeps the first row of largest gain, and the loop ends when no row
    // lowers the weight.
    BitVector t = s;
    BitVector e(n, false);
    while (true) {
        const int64_t w = std::count(t.begin(), t.end(), true);
        std::optional<uint64_t> best;
        int64_t best_gain = 0;
        for (uint64_t i = 0; i < n; ++i) {
            int64_t d = 0;
            for (uint64_t k = 0; k < m; ++k) {
                d += p[i][k] != t[k];
            }
            if (w - d > best_gain) {
                best_gain = w - d;
                best = i;
            }
        }
        if (!best) {
            break;
        }
        add_assign(t, p[*best]);
        e[*best] = !e[*best];
    }
    // The residual is s plus the chosen rows, so this comparison holds exactly when the descent
    // reached zero. The result is then mapped back through the permutation to h's indexing.
    if (sum_of_rows(p, e, m) != s) {
        return std::nullopt;
    }
    BitVector x(n, false);
    for (uint64_t k = 0; k < n; ++k) {
        x[order[k]] = e[k];
    }
    return x;
}

TEST(InformationSetDecoding, NoAttemptsDrawNothingAndFindNothing) {
    RandomGenerator generator(1);
    // The copy taken before the calls is compared with the generator afterwards, which shows that
    // zero attempts drew nothing.
    const RandomGenerator before = generator;
    EXPECT_EQ(information_set_decoding({{1, 0}, {0, 1}}, {0, 0}, 0, true, generator), std::nullopt);
    EXPECT_EQ(information_set_decoding({}, {}, 0, true, generator), std::nullopt);
    RandomGenerator copy = before;
    EXPECT_EQ(generator(), copy());
}

TEST(InformationSetDecoding, SmallSystems) {
    struct Case {
        BitMatrix h;
        BitVector s;
        std::optional<BitVector> expected;
    };
    const std::vector<Case> cases = {
        {{{1, 1}}, {1, 1}, BitVector{1}},
        {{{1, 1}}, {1, 0}, std::nullopt},
        // A zero syndrome needs no rows.
        {{{1, 0, 1}, {0, 1, 1}, {1, 1, 0}, {0, 0, 1}}, {0, 0, 0}, BitVector{0, 0, 0, 0}},
        // No rows: only the zero syndrome is solvable.
        {{}, {0, 0}, BitVector{}},
        {{}, {}, BitVector{}},
        {{}, {0, 1}, std::nullopt},
        // Rows without columns solve the empty syndrome.
        {{{}, {}}, {}, BitVector{0, 0}},
    };
    for (const Case &c : cases) {
        for (bool eliminate : {false, true}) {
            RandomGenerator generator(2);
            // With {1, 1} against {1, 0}, adding the row gives residual {0, 1} of weight 1, no
            // lower than 1, so the descent stops at once and every attempt fails.
            EXPECT_EQ(information_set_decoding(c.h, c.s, 3, eliminate, generator), c.expected);
            // A single row leaves nothing to shuffle.
            if (c.h.size() < 2) {
                // With fewer than two rows the decoder skips the shuffle, so the generator must
                // equal a fresh one of the same seed.
                RandomGenerator fresh(2);
                EXPECT_EQ(generator(), fresh());
            }
        }
    }
}

TEST(InformationSetDecoding, ARowEqualToTheSyndromeIsFoundAlone) {
    // Whichever of the rows equal to the syndrome comes first in the shuffled order is taken.
    struct Case {
        BitMatrix h;
        BitVector s;
        std::set<uint64_t> equal_rows;
    };
    const std::vector<Case> cases = {
        {{{1, 1, 0, 0}, {1, 0, 1, 1}, {0, 1, 1, 0}, {1, 0, 1, 1}, {0, 0, 0, 1}}, {1, 0, 1, 1}, {1, 3}},
        {{{0, 1, 1}, {0, 1, 1}}, {0, 1, 1}, {0, 1}},
    };
    for (const Case &c : cases) {
        for (bool eliminate : {false, true}) {
            std::set<uint64_t> taken;
            for (uint64_t seed = 0; seed < 40; ++seed) {
                RandomGenerator generator(seed);
                // A row equal to the residual has distance 0, so its gain is the full weight and
                // nothing beats it. Column operations change the row and the syndrome alike, so
                // the equality survives elimination.
                const std::optional<BitVector> e = information_set_decoding(c.h, c.s, 1, eliminate, generator);
                ASSERT_TRUE(e.has_value());
                ASSERT_EQ(weight(*e), 1u);
                // The position of the only set bit is the row that was taken.
                taken.insert(std::find(e->begin(), e->end(), true) - e->begin());
            }
            EXPECT_EQ(taken, c.equal_rows);
        }
    }
}

TEST(InformationSetDecoding, TheDescentTakesTheFirstRowOfLargestGainInShuffledOrder) {
    // Rows 0 and 1 both lower the residual weight by 2; taking row 0 leads to {0, 2}, row 1 to {1, 3}.
    const BitMatrix h = {{1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}};
    const BitVector s = {1, 1, 1, 0};
    std::set<bool> row_zero_first;
    for (uint64_t seed = 0; seed < 20; ++seed) {
        RandomGenerator generator(seed);
        // The attempt's permutation: the shuffle of 0..n-1 with the same generator.
        RandomGenerator replay = generator;
        std::vector<uint64_t> order = {0, 1, 2, 3};
        shuffle(order, replay);
        const bool zero_first = std::find(order.begin(), order.end(), 0) < std::find(order.begin(), order.end(), 1);
        row_zero_first.insert(zero_first);
        const BitVector expected = zero_first ? BitVector{1, 0, 1, 0} : BitVector{0, 1, 0, 1};
        // Elimination is off here, so only the shuffled order decides between the two equal first
        // steps.
        EXPECT_EQ(information_set_decoding(h, s, 1, false, generator), expected) << "seed " << seed;
    }
    // The seeds must cover both orders for this check to mean anything.
    EXPECT_EQ(row_zero_first.size(), 2u);
}

TEST(InformationSetDecoding, WithoutEliminationTheDescentCanStopShort) {
    // s = row 0 + row 1, but adding either row alone leaves the residual weight at 2.
    const BitMatrix h = {{1, 1, 0}, {0, 1, 1}};
    const BitVector s = {1, 0, 1};
    RandomGenerator generator(3);
    // w is 2 and either row xor s has weight 2, so the gain is 0 and every attempt without
    // elimination stops with a nonzero residual.
    EXPECT_EQ(information_set_decoding(h, s, 5, false, generator), std::nullopt);
    EXPECT_EQ(information_set_decoding(h, s, 1, true, generator), (BitVector{1, 1}));
}

TEST(InformationSetDecoding, SolvesExactlyTheSolvableSystems) {
    std::mt19937_64 rng(4);
    std::bernoulli_distribution bit(0.3);
    RandomGenerator generator(5);
    int solvable = 0;
    int unsolvable = 0;
    for (auto [n, m] : std::vector<std::pair<uint64_t, uint64_t>>{
             {1, 1}, {2, 3}, {5, 5}, {8, 3}, {3, 8}, {20, 12}, {12, 20}, {70, 66}, {66, 130}, {150, 40}}) {
        for (int trial = 0; trial < 20; ++trial) {
            BitMatrix h(n, BitVector(m));
            for (BitVector &row : h) {
                for (uint64_t c = 0; c < m; ++c) {
                    row[c] = bit(rng);
                }
            }
            // Half the targets are sums of rows, the other half arbitrary.
            BitVector s(m, false);
            for (uint64_t i = 0; i < n; ++i) {
                // Even trials add each row with probability 0.3, which makes s a sum of rows and
                // so always solvable.
                if (trial % 2 == 0 && bit(rng)) {
                    add_assign(s, h[i]);
                }
            }
            if (trial % 2 == 1) {
                for (uint64_t c = 0; c < m; ++c) {
                    s[c] = bit(rng);
                }
            }
            BitMatrix extended = h;
            extended.push_back(s);
            // s lies in the row span exactly when appending it does not raise the rank.
            const bool in_span = rank_of(extended) == rank_of(h);
            (in_span ? solvable : unsolvable) += 1;
            // One attempt with elimination must succeed exactly on the solvable systems, and any
            // solution it returns must reproduce s.
            const std::optional<BitVector> e = information_set_decoding(h, s, 1, true, generator);
            ASSERT_EQ(e.has_value(), in_span) << n << "x" << m;
            if (e) {
                ASSERT_EQ(e->size(), n);
                EXPECT_EQ(sum_of_rows(h, *e, m), s);
            }
            if (!in_span) {
                // The descent returns only once its residual is zero, which means the chosen rows
                // sum to s. A system outside the span must therefore fail without elimination as
                // well.
                EXPECT_EQ(information_set_decoding(h, s, 3, false, generator), std::nullopt);
            }
        }
    }
    // Both kinds of system occur often enough to mean something.
    EXPECT_GT(solvable, 50);
    EXPECT_GT(unsolvable, 30);
}

TEST(InformationSetDecoding, OneAttemptMatchesEntryByEntryElimination) {
    // More rows than columns, so most syndromes have many solutions and the elimination order shows.
    std::mt19937_64 rng(8);
    for (auto [n, m, density] : std::vector<std::tuple<uint64_t, uint64_t, double>>{
             {6, 4, 0.5}, {20, 8, 0.3}, {90, 70, 0.1}, {140, 65, 0.5}, {40, 40, 0.05}}) {
        std::bernoulli_distribution bit(density);
        for (uint64_t seed = 0; seed < 10; ++seed) {
            BitMatrix h(n, BitVector(m));
            for (BitVector &row : h) {
                for (uint64_t c = 0; c < m; ++c) {
                    row[c] = bit(rng);
                }
            }
            BitVector s(m);
            for (uint64_t c = 0; c < m; ++c) {
                s[c] = bit(rng);
            }
            RandomGenerator generator(seed);
            // The replay copy reproduces the attempt's shuffle, so the reference works on the same
            // row order. It must also return absent exactly when the decoder does.
            RandomGenerator replay = generator;
            std::vector<uint64_t> order(n);
            std::iota(order.begin(), order.end(), 0);
            shuffle(order, replay);
            EXPECT_EQ(information_set_decoding(h, s, 1, true, generator), reference_attempt(h, s, order))
                << n << "x" << m << " seed " << seed;
        }
    }
}

TEST(InformationSetDecoding, KeepsTheLightestAttemptAndTheLaterOfEqualOnes) {
    // An attempt draws only its shuffle, so attempts = k replays k single-attempt calls on the same stream.
    std::mt19937_64 rng(6);
    std::bernoulli_distribution bit(0.5);
    for (bool eliminate : {false, true}) {
        for (int trial = 0; trial < 30; ++trial) {
            const uint64_t n = 12;
            const uint64_t m = 6;
            BitMatrix h(n, BitVector(m));
            for (BitVector &row : h) {
                for (uint64_t c = 0; c < m; ++c) {
                    row[c] = bit(rng);
                }
            }
            // s is the sum of rows 0 to 2, so a solution of weight at most 3 exists, although an
            // attempt may still fail.
            BitVector s = h[0];
            add_assign(s, h[1]);
            add_assign(s, h[2]);
            RandomGenerator generator(100 + trial);
            RandomGenerator replay = generator;
            const std::optional<BitVector> combined = information_set_decoding(h, s, 8, eliminate, generator);
            std::optional<BitVector> expected;
            for (int attempt = 0; attempt < 8; ++attempt) {
                const std::optional<BitVector> single = information_set_decoding(h, s, 1, eliminate, replay);
                // The <= lets a later single result of equal weight replace an earlier one,
                // matching the decoder's tie rule.
                if (single && (!expected || weight(*single) <= weight(*expected))) {
                    expected = single;
                }
            }
            EXPECT_EQ(combined, expected);
            // Equal next draws show that the combined call consumed exactly the draws of eight
            // single calls.
            EXPECT_EQ(generator(), replay());
        }
    }
}

TEST(InformationSetDecoding, RefusesMismatchedLengths) {
    RandomGenerator generator(7);
    const std::vector<std::pair<BitMatrix, BitVector>> cases = {
        // A row shorter than the first.
        {{{1, 0, 1}, {1, 0}}, {1, 1, 0}},
        // A syndrome shorter than the rows.
        {{{1, 0, 1}, {1, 0, 0}}, {1, 1}},
        // A syndrome longer than the rows.
        {{{1, 0}, {0, 1}}, {1, 1, 0}},
        {{{}}, {1}},
    };
    for (const auto &[h, s] : cases) {
        for (bool eliminate : {false, true}) {
            // Each case is refused whichever way eliminate is set. With a single empty row, the
            // first row's length of zero skips the length check, and packing to the one-entry
            // syndrome refuses the shorter row instead.
            EXPECT_THROW(information_set_decoding(h, s, 1, eliminate, generator), FatalError);
        }
    }
}

}  // namespace
}  // namespace checkpicker
