#include "checkpicker/f2/null_space.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "checkpicker/f2/linear_algebra.test.h"
#include "checkpicker/f2/null_space.test.h"
#include "checkpicker/test_helpers.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

using f2_testing::random_matrix;
using f2_testing::rank_of;
using f2_testing::reference_nullspace;
using testing::fatal_message;

TEST(Nullspace, FollowsTheSwapAndEliminateOrder) {
    const std::vector<std::pair<BitMatrix, BitMatrix>> cases = {
        {{{1, 0}, {1, 0}, {0, 1}}, {{1, 1, 0}}},
        // Independent rows: no basis vectors.
        {{{1, 0}, {0, 1}}, {}},
        // Rows 0 and 1 are swapped in A and E before elimination.
        {{{0}, {1}, {1}}, {{1, 0, 0}, {0, 1, 1}}},
        // No columns: every unit vector.
        {{{}, {}}, {{1, 0}, {0, 1}}},
        {{{0, 0}}, {{1}}},
        // Entries beyond the first row's length are ignored.
        {{{1}, {1, 1}}, {{1, 1}}},
        // Row 2 receives the second pivot row, which had received the first: its record holds both.
        {{{1, 1}, {1, 0}, {0, 1}}, {{1, 1, 1}}},
    };
    for (const auto &[matrix, expected] : cases) {
        EXPECT_EQ(nullspace(matrix), expected);
    }
}

// The packed basis is the dense elimination's, vector for vector and in the same order, both as
// sorted entries and written out; and, whatever the order, a basis of the left null space.
void expect_dense_elimination_basis(const BitMatrix &matrix, const std::string &what) {
    SCOPED_TRACE(what + ", " + std::to_string(matrix.size()) + "x" + std::to_string(matrix[0].size()));
    const BitMatrix expected = reference_nullspace(matrix);
    const NullSpaceBasis basis = null_space_basis(matrix);
    ASSERT_EQ(basis.size(), expected.size());
    EXPECT_EQ(basis.length(), matrix.size());
    EXPECT_EQ(basis.rank(), rank_of(matrix));
    for (uint64_t i = 0; i < expected.size(); ++i) {
        std::vector<uint64_t> set;
        for (uint64_t j = 0; j < expected[i].size(); ++j) {
            if (expected[i][j]) set.push_back(j);
        }
        EXPECT_EQ(basis.entries(i), set) << "vector " << i;
    }
    const BitMatrix dense = nullspace(matrix);
    EXPECT_EQ(dense, expected);
    EXPECT_EQ(dense.size(), matrix.size() - rank_of(matrix));
    if (!dense.empty() && !matrix[0].empty()) {
        EXPECT_EQ(mult_f2(dense, matrix), BitMatrix(dense.size(), BitVector(matrix[0].size(), false)));
        EXPECT_EQ(rank_of(dense), dense.size());
    }
}

// Ways to make pivots go missing, rows swap and records grow: every row independent or not, low
// rank, rows repeated, zero rows, and leading columns without any entry.
enum class Kind { dense, sparse, low_rank, duplicate_rows, zero_rows, empty_leading_columns };

BitMatrix matrix_of_kind(std::mt19937_64 &rng, Kind kind, uint64_t rows, uint64_t columns) {
    std::uniform_int_distribution<uint64_t> row_of(0, rows - 1);
    switch (kind) {
        case Kind::dense: return random_matrix(rng, rows, columns, 0.5);
        case Kind::sparse: return random_matrix(rng, rows, columns, 0.03);
        case Kind::low_rank: {
            const uint64_t inner = std::uniform_int_distribution<uint64_t>(1, 12)(rng);
            return mult_f2(random_matrix(rng, rows, inner, 0.5), random_matrix(rng, inner, columns, 0.5));
        }
        case Kind::duplicate_rows: {
            BitMatrix matrix = random_matrix(rng, rows, columns, 0.5);
            for (uint64_t k = 0; k < rows / 2; ++k) matrix[row_of(rng)] = matrix[row_of(rng)];
            return matrix;
        }
        case Kind::zero_rows: {
            BitMatrix matrix = random_matrix(rng, rows, columns, 0.5);
            for (uint64_t k = 0; k < rows / 3; ++k) matrix[row_of(rng)] = BitVector(columns, false);
            return matrix;
        }
        case Kind::empty_leading_columns: {
            BitMatrix matrix = random_matrix(rng, rows, columns, 0.3);
            for (BitVector &row : matrix) {
                for (uint64_t c = 0; c < columns / 2; ++c) row[c] = false;
            }
            return matrix;
        }
    }
    return {};
}

const std::vector<Kind> all_kinds = {Kind::dense,          Kind::sparse,    Kind::low_rank,
                                     Kind::duplicate_rows, Kind::zero_rows, Kind::empty_leading_columns};

TEST(Nullspace, PackedEliminationMatchesRowByRowElimination) {
    std::mt19937_64 rng(7);
    struct Shape {
        const char *name;
        uint64_t rows, columns;
    };
    // Records and rows cross word boundaries: ranks of 64, 65 and 130 take one, two and three words.
    const std::vector<Shape> shapes = {
        {"single entry", 1, 1},      {"small", 3, 5},           {"one word square", 64, 64},
        {"word boundaries", 65, 63}, {"tall", 300, 20},         {"tall, rank past two words", 400, 130},
        {"wide", 20, 300},           {"wide, one row", 1, 200}, {"square past two words", 150, 150},
        {"no columns", 5, 0},
    };
    for (const Shape &shape : shapes) {
        for (Kind kind : all_kinds) {
            expect_dense_elimination_basis(matrix_of_kind(rng, kind, shape.rows, shape.columns),
                                           std::string(shape.name) + ", kind " + std::to_string(int(kind)));
        }
    }
}

TEST(Nullspace, ManyRandomMatricesMatchTheDenseElimination) {
    std::mt19937_64 rng(13);
    for (int trial = 0; trial < 300; ++trial) {
        const uint64_t rows = std::uniform_int_distribution<uint64_t>(1, 140)(rng);
        const uint64_t columns = std::uniform_int_distribution<uint64_t>(0, 140)(rng);
        const Kind kind = all_kinds[trial % all_kinds.size()];
        expect_dense_elimination_basis(matrix_of_kind(rng, kind, rows, columns), "trial " + std::to_string(trial));
    }
}

TEST(Nullspace, RefusesShortRowsEmptyMatricesAndMissingVectors) {
    EXPECT_THROW(nullspace(BitMatrix{{1, 0}, {1}}), FatalError);
    EXPECT_THROW(nullspace(BitMatrix{}), FatalError);
    EXPECT_THROW(null_space_basis(BitMatrix{{1, 0}, {1}}), FatalError);
    EXPECT_THROW(null_space_basis(BitMatrix{}), FatalError);
    const NullSpaceBasis basis = null_space_basis({{1}, {1}, {0}});
    ASSERT_EQ(basis.size(), 2u);
    EXPECT_EQ(fatal_message([&] { basis.entries(2); }), "index 2 out of range for length 2");
    const NullSpaceBasis none;
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.length(), 0u);
    EXPECT_EQ(fatal_message([&] { none.expand(0); }), "index 0 out of range for length 0");
}

}  // namespace
}  // namespace checkpicker
