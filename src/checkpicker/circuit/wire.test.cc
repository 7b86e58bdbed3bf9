/*
 * Checks that wires resolve to their qubits and that gates list their operands in order.
 */
#include "checkpicker/circuit/wire.h"

#include <gtest/gtest.h>

#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

TEST(Wire, QubitOfAWire) {
    CliffordCircuit circuit{3, {CliffordGate::cnot(2, 1), CliffordGate::h(0)}};
    // An input wire returns its qubit unchecked, even 5 in a three-qubit circuit.
    EXPECT_EQ(qubit_of_wire(circuit, Wire::input(5)), 5u);
    EXPECT_EQ(qubit_of_wire(circuit, Wire::after_gate(0, 0)), 2u);
    EXPECT_EQ(qubit_of_wire(circuit, Wire::after_gate(0, 1)), 1u);
    EXPECT_EQ(qubit_of_wire(circuit, Wire::after_gate(1, 1)), 0u);
    // Gate 2 does not exist in a two-gate circuit, so the lookup stops with FatalError.
    EXPECT_THROW(qubit_of_wire(circuit, Wire::after_gate(2, 0)), FatalError);
}

TEST(Wire, QubitsOfAGate) {
    const CliffordGate cnot = CliffordGate::cnot(4, 2), sqrt_x = CliffordGate::sqrt_x(3);
    EXPECT_EQ((std::vector<uint64_t>{cnot.qubit_at(0), cnot.qubit_at(1)}), (std::vector<uint64_t>{4, 2}));
    EXPECT_EQ(sqrt_x.arity(), 1u);
    EXPECT_EQ(sqrt_x.qubit_at(0), 3u);
}

}  // namespace
}  // namespace checkpicker
