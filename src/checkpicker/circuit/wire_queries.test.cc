/*
 * Tests the wire chains of a qubit, its last wire, and the wires a gate starts.
 */
#include "checkpicker/circuit/wire_queries.h"

#include <gtest/gtest.h>

#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

TEST(Wires, AllWiresOfAQubitFollowItsTwoQubitGates) {
    CliffordCircuit circuit{2,
                            {CliffordGate::h(0), CliffordGate::cnot(0, 1), CliffordGate::s(0), CliffordGate::cz(1, 0)}};
    // Qubit 0 is the control of gate 1 (position 0) and the second operand of gate 3 (position 1);
    // H and S add nothing.
    EXPECT_EQ(get_all_wires(circuit, 0),
              (std::vector<Wire>{Wire::input(0), Wire::after_gate(1, 0), Wire::after_gate(3, 1)}));
    EXPECT_EQ(get_all_wires(circuit, 1),
              (std::vector<Wire>{Wire::input(1), Wire::after_gate(1, 1), Wire::after_gate(3, 0)}));
    // A qubit outside the circuit, or an empty circuit, still yields its input wire.
    EXPECT_EQ(get_all_wires(circuit, 9), (std::vector<Wire>{Wire::input(9)}));
    EXPECT_EQ(get_all_wires(CliffordCircuit{}, 4), (std::vector<Wire>{Wire::input(4)}));
}

TEST(Wires, LastWireMayFollowAOneQubitGate) {
    CliffordCircuit circuit{3, {CliffordGate::cnot(0, 1), CliffordGate::h(0)}};
    // The H at gate 1 ends qubit 0's timeline, though it is a one-qubit gate.
    EXPECT_EQ(get_last_wire(circuit, 0), Wire::after_gate(1, 0));
    EXPECT_EQ(get_last_wire(circuit, 1), Wire::after_gate(0, 1));
    EXPECT_EQ(get_last_wire(circuit, 2), Wire::input(2));
}

TEST(Wires, WiresOfAGate) {
    EXPECT_EQ(get_wires(CliffordGate::cz(1, 0), 7),
              (std::vector<Wire>{Wire::after_gate(7, 0), Wire::after_gate(7, 1)}));
    EXPECT_EQ(get_wires(CliffordGate::h(1), 2), (std::vector<Wire>{Wire::after_gate(2, 0)}));
}

}  // namespace
}  // namespace checkpicker
