#include "core/routines/f2_linalg.h"

#include <gtest/gtest.h>

#include "core/errors.h"

namespace checkpicker {
namespace {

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

}  // namespace
}  // namespace checkpicker
