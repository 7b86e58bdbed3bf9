#include "checkpicker/f2/column_space.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "checkpicker/f2/linear_algebra.test.h"

namespace checkpicker {
namespace {

using f2_testing::random_matrix;
using f2_testing::rank_of;

// The columns of both matrices side by side.
BitMatrix side_by_side(const BitMatrix &left, const BitMatrix &right) {
    BitMatrix joined = left;
    for (uint64_t r = 0; r < joined.size(); ++r) {
        joined[r].insert(joined[r].end(), right[r].begin(), right[r].end());
    }
    return joined;
}

// The basis spans the matrix's column space (joining it adds no rank) with exactly rank columns,
// so the rows that add up to zero are the same on both.
void expect_basis_of_column_space(const BitMatrix &matrix, const std::string &what) {
    SCOPED_TRACE(what);
    const BitMatrix basis = column_space_basis(matrix);
    ASSERT_EQ(basis.size(), matrix.size());
    const uint64_t rank = rank_of(matrix);
    for (const BitVector &row : basis) {
        ASSERT_EQ(row.size(), rank);
    }
    EXPECT_EQ(rank_of(basis), rank);
    EXPECT_EQ(rank_of(side_by_side(matrix, basis)), rank);
}

TEST(ColumnSpaceBasis, SpansTheColumnsWithAsManyAsTheRank) {
    std::mt19937_64 rng(3);
    for (int trial = 0; trial < 200; ++trial) {
        const uint64_t rows = std::uniform_int_distribution<uint64_t>(1, 150)(rng);
        const uint64_t columns = std::uniform_int_distribution<uint64_t>(0, 150)(rng);
        const double density = trial % 2 == 0 ? 0.5 : 0.03;
        expect_basis_of_column_space(random_matrix(rng, rows, columns, density), "trial " + std::to_string(trial));
    }
}

TEST(ColumnSpaceBasis, ZeroRepeatedAndDependentColumnsAddNothing) {
    const BitMatrix zero_and_repeats = {{0, 1, 1, 0}, {0, 0, 0, 0}, {0, 1, 1, 0}};
    EXPECT_EQ(column_space_basis(zero_and_repeats), (BitMatrix{{1}, {0}, {1}}));
    // The third column is the sum of the first two.
    const BitMatrix dependent = {{1, 0, 1}, {0, 1, 1}, {1, 1, 0}};
    expect_basis_of_column_space(dependent, "dependent");
    EXPECT_EQ(column_space_basis(dependent)[0].size(), 2u);
    EXPECT_EQ(column_space_basis({{0, 0}, {0, 0}}), (BitMatrix{{}, {}}));
    EXPECT_EQ(column_space_basis({{}, {}}), (BitMatrix{{}, {}}));
    EXPECT_EQ(column_space_basis({}), BitMatrix{});
}

}  // namespace
}  // namespace checkpicker
