/*
 * Tests the dense wire numbering both ways, the index error each unnumbered wire gives, and a
 * circuit with no gates.
 */
#include "checkpicker/circuit/wire_index.h"

#include <gtest/gtest.h>

#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

TEST(WireIndex, NumbersInputWiresThenEveryGateOperand) {
    using G = CliffordGate;
    const CliffordCircuit circuit{2, {G::h(0), G::cnot(0, 1), G::s(0), G::cz(1, 0)}};
    const std::vector<Wire> expected = {Wire::input(0),         Wire::input(1),         Wire::after_gate(0, 0),
                                        Wire::after_gate(1, 0), Wire::after_gate(1, 1), Wire::after_gate(2, 0),
                                        Wire::after_gate(3, 0), Wire::after_gate(3, 1)};
    const WireIndex index(circuit);
    ASSERT_EQ(index.size(), expected.size());
    for (uint64_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(index.wire_at(i), expected[i]) << i;
        EXPECT_TRUE(index.contains(expected[i])) << i;
        EXPECT_EQ(index.index_of(expected[i]), i) << i;
    }
    // Offsets run 2, 3, 5, 6 for the four gates, so gate 3's first wire is 6.
    EXPECT_EQ(index.first_after_gate(3), 6u);
}

TEST(WireIndex, WiresOutsideTheCircuitAreNotNumbered) {
    const CliffordCircuit circuit{2, {CliffordGate::h(1), CliffordGate::cz(0, 1)}};
    const WireIndex index(circuit);
    // Each length is the bound that failed: the qubit count, H's arity of 1, CZ's arity of 2, and
    // the gate count.
    const std::vector<std::pair<Wire, std::string>> outside = {
        {Wire::input(2), "index 2 out of range for length 2"},
        {Wire::after_gate(0, 1), "index 1 out of range for length 1"},
        {Wire::after_gate(1, 2), "index 2 out of range for length 2"},
        {Wire::after_gate(2, 0), "index 2 out of range for length 2"},
    };
    for (const auto &[wire, message] : outside) {
        // contains answers false wherever index_of throws, on the same bounds.
        EXPECT_FALSE(index.contains(wire)) << message;
        try {
            index.index_of(wire);
            ADD_FAILURE() << "numbered, expected " << message;
        } catch (const FatalError &error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    // The size is 2 + 1 + 2 = 5, so 5 is one past the last number.
    EXPECT_THROW(index.wire_at(5), FatalError);
}

TEST(WireIndex, CircuitWithoutGatesHasOnlyInputWires) {
    const WireIndex index(CliffordCircuit{3, {}});
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(index.wire_at(2), Wire::input(2));
    // With no gates there is no offset to read, so even gate 0 is refused.
    EXPECT_THROW(index.first_after_gate(0), FatalError);
}

}  // namespace
}  // namespace checkpicker
