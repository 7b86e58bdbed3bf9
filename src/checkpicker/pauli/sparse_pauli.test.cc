/*
 * Tests that SparsePauli multiplies letters on one wire, removing the entry on cancellation, and
 * that the final operator does not depend on the order of updates.
 */
#include "checkpicker/pauli/sparse_pauli.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace checkpicker {
namespace {

TEST(SparsePauli, UpdateMultipliesLetters) {
    const Wire w = Wire::after_gate(3, 1);
    // Each triple is first letter, second letter, product; for example {1, 3, 2} is 1 xor 3 = 2,
    // and {1, 1, 0} cancels to the identity.
    const std::vector<std::tuple<PauliLetter, PauliLetter, PauliLetter>> products = {
        {1, 3, 2}, {1, 1, 0}, {2, 3, 1}, {1, 2, 3}, {0, 2, 2}, {3, 0, 3},
    };
    for (const auto &[first, second, result] : products) {
        SparsePauli pauli;
        pauli.update(w, first);
        pauli.update(w, second);
        EXPECT_EQ(pauli.get(w), result);
        // An identity product must leave no entry behind.
        EXPECT_EQ(pauli.size(), result == 0 ? 0u : 1u);
    }
}

TEST(SparsePauli, ResultDoesNotDependOnUpdateOrder) {
    const std::vector<std::pair<Wire, PauliLetter>> updates = {{Wire::input(0), 1},
                                                               {Wire::after_gate(0, 1), 3},
                                                               {Wire::input(0), 3},
                                                               {Wire::after_gate(0, 1), 3},
                                                               {Wire::input(2), 2}};
    SparsePauli forward, backward;
    for (const auto &[wire, letter] : updates) forward.update(wire, letter);
    for (auto it = updates.rbegin(); it != updates.rend(); ++it) backward.update(it->first, it->second);
    EXPECT_EQ(forward, backward);
    // input(0) receives 1 then 3, giving 1 xor 3 = 2. after_gate(0, 1) receives 3 twice and
    // cancels, so two entries remain.
    EXPECT_EQ(forward.get(Wire::input(0)), 2);
    EXPECT_EQ(forward.get(Wire::after_gate(0, 1)), 0);
    EXPECT_EQ(forward.size(), 2u);
}

}  // namespace
}  // namespace checkpicker
