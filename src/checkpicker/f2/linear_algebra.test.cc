#include "checkpicker/f2/linear_algebra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <random>

#include "checkpicker/f2/linear_algebra.test.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

using f2_testing::random_matrix;

struct EchelonCase {
    BitMatrix table;
    uint64_t k;
    BitMatrix expected;
};

TEST(RowEchelon, ReducesWithoutSwappingOrDroppingRows) {
    const std::vector<EchelonCase> cases = {
        // No pivot in row 0: row 1 is added into it, never swapped.
        {{{0, 1}, {1, 1}}, 2, {{1, 0}, {0, 1}}},
        // A dependent row stays as a zero row.
        {{{1, 1}, {1, 1}}, 2, {{1, 1}, {0, 0}}},
        // Pivots come from the first k rows only, but every row is cleared in pivot columns.
        {{{0, 1, 1}, {1, 0, 1}, {1, 1, 1}}, 1, {{0, 1, 1}, {1, 0, 1}, {1, 0, 0}}},
        // k = 0 changes nothing.
        {{{1, 1}, {1, 0}}, 0, {{1, 1}, {1, 0}}},
        // Rows above the pivot are cleared too (reduced form).
        {{{1, 1, 0}, {0, 1, 1}}, 2, {{1, 0, 1}, {0, 1, 1}}},
        // Entries beyond the first row's length are left alone.
        {{{1, 0}, {1, 1, 1}}, 2, {{1, 0}, {0, 1, 1}}},
        // A table whose first row is empty has no columns.
        {{{}, {1}}, 2, {{}, {1}}},
    };
    for (const EchelonCase &c : cases) {
        BitMatrix table = c.table;
        row_echelon(table, c.k);
        EXPECT_EQ(table, c.expected);
    }
}

TEST(RowEchelon, RefusesShortRowsAndEmptyTables) {
    BitMatrix short_row = {{1, 0, 1}, {1, 0}};
    EXPECT_THROW(row_echelon(short_row, 2), FatalError);
    EXPECT_EQ(short_row, (BitMatrix{{1, 0, 1}, {1, 0}}));
    BitMatrix empty;
    EXPECT_THROW(row_echelon(empty, 0), FatalError);
}

TEST(ZeroBits, ImpossibleCountsAreRefusedBeforeAllocating) {
    constexpr uint64_t largest = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(zero_bits(5, "bits"), BitVector(5, false));
    // The bits of 2^63 - 1 qubits: the count fits 64 bits, the word count a vector rounds it to does not.
    EXPECT_THROW(zero_bits(largest - 1, "bits"), SizeOverflow);
    EXPECT_THROW(PackedBits(uint64_t{1} << 40, uint64_t{1} << 40), SizeOverflow);
    EXPECT_THROW(PackedBits(2, largest), SizeOverflow);
}

TEST(RowOp, AddsOneRowIntoAnother) {
    BitMatrix table = {{1, 0, 1}, {1, 1, 0}};
    rowop(table, 0, 1);
    EXPECT_EQ(table, (BitMatrix{{1, 0, 1}, {0, 1, 1}}));
    rowop(table, 1, 1);
    EXPECT_EQ(table, (BitMatrix{{1, 0, 1}, {0, 0, 0}}));
    BitMatrix empty;
    rowop(empty, 3, 4);
    EXPECT_TRUE(empty.empty());
    EXPECT_THROW(rowop(table, 0, 2), FatalError);
}

BitMatrix reference_product(const BitMatrix &a, const BitMatrix &b) {
    BitMatrix c(a.size(), BitVector(b[0].size(), false));
    for (uint64_t j = 0; j < a.size(); ++j) {
        for (uint64_t k = 0; k < b[0].size(); ++k) {
            for (uint64_t l = 0; l < b.size(); ++l) {
                c[j][k] = c[j][k] ^ (a[j][l] && b[l][k]);
            }
        }
    }
    return c;
}

TEST(MultF2, MultipliesOverTheTwoElementField) {
    EXPECT_EQ(mult_f2({{1, 1}, {0, 1}, {1, 0, 1}}, {{1, 0, 1}, {1, 1, 0}}),
              (BitMatrix{{0, 1, 1}, {1, 1, 0}, {1, 0, 1}}));
    EXPECT_EQ(mult_f2({}, {{1, 0}}), BitMatrix{});
    // B with no columns gives rows of length 0.
    EXPECT_EQ(mult_f2({{1, 0}}, {{}, {}}), (BitMatrix{{}}));
    std::mt19937_64 rng(11);
    for (auto [p, q, s] : std::vector<std::array<uint64_t, 3>>{{1, 1, 1}, {5, 70, 3}, {40, 65, 130}, {66, 2, 64}}) {
        const BitMatrix a = random_matrix(rng, p, q, 0.5);
        const BitMatrix b = random_matrix(rng, q, s, 0.5);
        EXPECT_EQ(mult_f2(a, b), reference_product(a, b));
    }
}

TEST(MultF2, RefusesShortRowsAndAnEmptyRightFactor) {
    EXPECT_THROW(mult_f2({{1}}, {}), FatalError);
    EXPECT_THROW(mult_f2({}, {}), FatalError);
    // A row of A shorter than the rows of B.
    EXPECT_THROW(mult_f2({{1, 1}, {1}}, {{1}, {1}}), FatalError);
    // A row of B shorter than B's first row.
    EXPECT_THROW(mult_f2({{1, 1}}, {{1, 1}, {1}}), FatalError);
}

TEST(Transpose, SwapsRowsAndColumns) {
    EXPECT_EQ(transpose({{1, 0, 1}, {1, 1, 0}}), (BitMatrix{{1, 1}, {0, 1}, {1, 0}}));
    EXPECT_EQ(transpose({{}, {}}), BitMatrix{});
    EXPECT_EQ(transpose({{1}, {0, 1}}), (BitMatrix{{1, 0}}));
    EXPECT_THROW(transpose({}), FatalError);
    EXPECT_THROW(transpose({{1, 1}, {1}}), FatalError);
}

TEST(AddAssign, AddsOverTheFirstVectorsLength) {
    BitVector a = {1, 0, 1};
    add_assign(a, {1, 1, 0, 1});
    EXPECT_EQ(a, (BitVector{0, 1, 1}));
    BitVector empty;
    add_assign(empty, {});
    EXPECT_TRUE(empty.empty());
    EXPECT_THROW(add_assign(a, {1, 1}), FatalError);
    EXPECT_EQ(a, (BitVector{0, 1, 1}));
}

TEST(PackedBits, RoundTripsAndTransposesAcrossWordBoundaries) {
    std::mt19937_64 rng(3);
    const BitMatrix matrix = random_matrix(rng, 70, 131, 0.3);
    const PackedBits packed = PackedBits::pack(matrix, 131, 131);
    const PackedBits flipped = packed.transposed();
    ASSERT_EQ(flipped.rows(), 131u);
    ASSERT_EQ(flipped.columns(), 70u);
    for (uint64_t r = 0; r < 70; ++r) {
        EXPECT_EQ(packed.unpack_row(r, 0, 131), matrix[r]);
        for (uint64_t c = 0; c < 131; ++c) {
            EXPECT_EQ(flipped.get(c, r), matrix[r][c]);
        }
    }
    EXPECT_THROW(packed.get(70, 0), FatalError);
    EXPECT_THROW(packed.get(0, 131), FatalError);
    EXPECT_THROW(packed.unpack_row(0, 100, 32), FatalError);
    EXPECT_THROW(PackedBits::pack({{1, 0}, {1}}, 2, 2), FatalError);
}

}  // namespace
}  // namespace checkpicker
