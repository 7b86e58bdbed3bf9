/*
 * Tests StabilizerGroup: its reduction, add_ancilla, and the quotient map returned by
 * get_nullspace. Small groups built from Pauli text are compared with hand-reduced rows. The last
 * test draws random generators on 3 qubits and checks, over all 64 vectors, that the quotient
 * vanishes exactly on products of the generators. Rows use the X-then-Z layout, so "XI" on 2
 * qubits is 1,0,0,0.
 */
#include "checkpicker/checks/stabilizer_group.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "checkpicker/pauli/stabilizer_text.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

// Turns each text into a 2n-bit row and passes them to the constructor in order, so dependent rows
// remain as zero rows.
StabilizerGroup group_of(const std::vector<std::string> &texts, uint64_t n) {
    BitMatrix generators;
    for (const std::string &text : texts) {
        generators.push_back(string_to_pauli(text, n));
    }
    return StabilizerGroup(generators);
}

TEST(StabilizerGroup, ReducesAndKeepsDependentRows) {
    EXPECT_EQ(group_of({"ZI", "IZ"}, 2).rows, (BitMatrix{{0, 0, 1, 0}, {0, 0, 0, 1}}));
    EXPECT_EQ(group_of({"ZZ", "ZZ"}, 2).rows, (BitMatrix{{0, 0, 1, 1}, {0, 0, 0, 0}}));
}

TEST(StabilizerGroup, AddAncillaAppendsZAndReduces) {
    struct Case {
        std::vector<std::string> texts;
        uint64_t q, n;
        BitMatrix expected;
    };
    const std::vector<Case> cases = {
        {{"XI"}, 1, 2, {{1, 0, 0, 0}, {0, 0, 0, 1}}},
        // A Z already in the group adds a row that reduces to zero.
        {{"IZ"}, 1, 2, {{0, 0, 0, 1}, {0, 0, 0, 0}}},
        // The new row takes part in the elimination of the old ones.
        {{"YZ", "XX"}, 0, 2, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}}},
        {{"XX", "ZZ"}, 1, 2, {{1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    };
    for (const Case &c : cases) {
        StabilizerGroup group = group_of(c.texts, c.n);
        group.add_ancilla(c.q, c.n);
        EXPECT_EQ(group.rows, c.expected);
    }
}

TEST(StabilizerGroup, AddAncillaRefusesAQubitOutsideTheCircuit) {
    StabilizerGroup group = group_of({"XI"}, 2);
    try {
        group.add_ancilla(2, 2);
        FAIL();
    } catch (const FatalError &error) {
        EXPECT_EQ(std::string(error.what()), "index 2 out of range for length 2");
    }
    // The refusal comes before the copy is reduced, so the rows are still the single XI row.
    EXPECT_EQ(group.rows, (BitMatrix{{1, 0, 0, 0}}));
}

TEST(StabilizerGroup, QuotientOfKnownGroups) {
    // The image of a vector under ZI, IZ is its two X bits.
    EXPECT_EQ(group_of({"ZI", "IZ"}, 2).get_nullspace(), (BitMatrix{{1, 0}, {0, 1}, {0, 0}, {0, 0}}));
    // Generators spanning everything leave no coordinates.
    EXPECT_EQ(group_of({"X", "Z"}, 1).get_nullspace(), (BitMatrix{{}, {}}));
    // XI, ZI, IY and IZ already span all 4 bits, so the result is 4 rows of length 0.
    EXPECT_EQ(group_of({"XI", "ZI", "IY", "IZ", "XZ"}, 2).get_nullspace(), BitMatrix(4));
    // An empty group has no row 0 to read the width from, so the call throws.
    EXPECT_THROW(StabilizerGroup().get_nullspace(), FatalError);
}

TEST(StabilizerGroup, QuotientVanishesExactlyOnTheGroup) {
    // Membership checked against every product of the generators as given.
    const uint64_t n = 3;
    std::mt19937_64 rng(5);
    std::bernoulli_distribution bit(0.4);
    for (int trial = 0; trial < 40; ++trial) {
        // Between 1 and 5 generators, cycling with the trial, drawn with bit probability 0.4, so
        // dependent sets can arise.
        const uint64_t count = 1 + trial % 5;
        BitMatrix generators(count, BitVector(2 * n));
        for (BitVector &row : generators) {
            for (uint64_t c = 0; c < 2 * n; ++c) {
                row[c] = bit(rng);
            }
        }
        std::set<BitVector> members;
        // Every subset of the generators gives one product, 2^count in all; equal products
        // collapse in the set.
        for (uint64_t subset = 0; subset < (uint64_t{1} << count); ++subset) {
            BitVector product(2 * n, false);
            for (uint64_t g = 0; g < count; ++g) {
                if ((subset >> g) & 1) {
                    add_assign(product, generators[g]);
                }
            }
            members.insert(product);
        }
        const BitMatrix quotient = StabilizerGroup(generators).get_nullspace();
        ASSERT_EQ(quotient.size(), 2 * n);
        // 2^rank members, so 2n - rank coordinates.
        EXPECT_EQ(uint64_t{1} << (2 * n - quotient[0].size()), members.size());
        // Every one of the 2^6 = 64 vectors of 6 bits.
        for (uint64_t bits = 0; bits < (uint64_t{1} << (2 * n)); ++bits) {
            BitVector v(2 * n);
            for (uint64_t c = 0; c < 2 * n; ++c) {
                v[c] = (bits >> c) & 1;
            }
            // v·N computed as a one-row matrix product.
            const BitVector image = mult_f2({v}, quotient)[0];
            const bool vanishes = image == BitVector(image.size(), false);
            EXPECT_EQ(vanishes, members.count(v) == 1);
        }
    }
}

}  // namespace
}  // namespace checkpicker
