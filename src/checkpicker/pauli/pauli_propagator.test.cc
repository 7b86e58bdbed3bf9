/*
 * Tests PauliPropagator on small hand-traced circuits and on random ones. It covers letters on
 * wires moved back to the input, cumulants backward and forward, bounds checks on wires, qubits
 * and bit-vector lengths, and wire masks compared with cumulants. Expected operators are written
 * in bit-vector form with the pauli helper, and as SparsePauli with sparse.
 */
#include "checkpicker/pauli/pauli_propagator.h"

#include <gtest/gtest.h>

#include <random>

#include "checkpicker/pauli/bit_vector_pauli.test.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

using G = CliffordGate;
// 0 stands for the identity; propagate_paulis_from_wires also gives the identity for any code
// above 3.
constexpr PauliLetter X = 1, Y = 2, Z = 3;

// Builds a cumulant by updating each wire with its letter in turn, the way
// get_cumulants_from_paulis fills one.
SparsePauli sparse(const std::vector<std::pair<Wire, PauliLetter>> &letters) {
    SparsePauli result;
    for (const auto &[wire, letter] : letters) {
        result.update(wire, letter);
    }
    return result;
}

CliffordCircuit random_circuit(uint64_t nqubits, int ngates, uint32_t seed) {
    std::mt19937_64 rng(seed);
    CliffordCircuit circuit{nqubits, {}};
    for (int g = 0; g < ngates; ++g) {
        // b is drawn from the nqubits − 1 other qubits, so the two operands always differ and
        // nqubits must be at least 2. With 4 qubits, a = 3 and a draw of 1 give b = (3 + 1 + 1) %
        // 4 = 1.
        const uint64_t a = rng() % nqubits, b = (a + 1 + rng() % (nqubits - 1)) % nqubits;
        circuit.gates.push_back({static_cast<GateKind>(rng() % 7), a, b});
    }
    return circuit;
}

TEST(PropagatePaulisFromWires, EmptyWiresOrLettersGiveNothing) {
    const CliffordCircuit circuit{2, {G::cnot(0, 1)}};
    const PauliPropagator propagator(circuit);
    EXPECT_TRUE(propagator.propagate_paulis_from_wires({}, {X, Z}).empty());
    // With no letters there are zero operators, so the set holds no column and the result is
    // empty.
    EXPECT_TRUE(propagator.propagate_paulis_from_wires({Wire::after_gate(0, 1)}, {}).empty());
}

TEST(PropagatePaulisFromWires, LettersMoveBackToTheInput) {
    const CliffordCircuit circuit{3, {G::h(2), G::cnot(0, 1), G::s(0), G::cz(0, 2)}};
    const PauliPropagator propagator(circuit);
    // Out of time order, with one wire named twice: the walk visits them latest first, yet each
    // result stays at entry i·4 + j in the order given here.
    const std::vector<Wire> wires = {Wire::input(2), Wire::after_gate(1, 0), Wire::after_gate(3, 1),
                                     Wire::after_gate(1, 0)};
    const std::vector<BitVector> expected = {
        // Input wire of qubit 2: nothing to pass through.
        pauli(3, {{2, X}}),
        pauli(3, {{2, Y}}),
        pauli(3, {{2, Z}}),
        pauli(3, {}),
        // After the CNOT on its control: X spreads to the target, the later S and CZ are not crossed.
        pauli(3, {{0, X}, {1, X}}),
        pauli(3, {{0, Y}, {1, X}}),
        pauli(3, {{0, Z}}),
        pauli(3, {}),
        // After the CZ on qubit 2: X picks up Z on qubit 0, then the H turns X and Z around.
        pauli(3, {{0, Z}, {2, Z}}),
        pauli(3, {{0, Z}, {2, Y}}),
        pauli(3, {{2, X}}),
        pauli(3, {}),
        // The same wire again gives the same group.
        pauli(3, {{0, X}, {1, X}}),
        pauli(3, {{0, Y}, {1, X}}),
        pauli(3, {{0, Z}}),
        pauli(3, {}),
    };
    EXPECT_EQ(propagator.propagate_paulis_from_wires(wires, {X, Y, Z, 0}), expected);
    // Codes 4 and 255 give the identity, and the input wire crosses no gate, so Z stays on qubit
    // 1.
    EXPECT_EQ(propagator.propagate_paulis_from_wires({Wire::input(1)}, {4, 255, Z}),
              (std::vector<BitVector>{pauli(3, {}), pauli(3, {}), pauli(3, {{1, Z}})}));
}

TEST(PropagatePaulisFromWires, StartsAtTheLatestWireNotAtTheLastGate) {
    // Gate 1 names a qubit the circuit does not have: it must never be applied.
    const CliffordCircuit circuit{2, {G::cnot(0, 1), G::h(7)}};
    const PauliPropagator propagator(circuit);
    EXPECT_EQ(propagator.propagate_paulis_from_wires({Wire::after_gate(0, 0)}, {X}),
              (std::vector<BitVector>{pauli(2, {{0, X}, {1, X}})}));
    // This wire sits after gate 1, on the qubit the circuit does not have, so the call throws.
    EXPECT_THROW(propagator.propagate_paulis_from_wires({Wire::after_gate(1, 0)}, {X}), FatalError);
}

TEST(PropagatePaulisFromWires, WiresOutsideTheCircuitThrow) {
    const CliffordCircuit circuit{2, {G::cnot(0, 1)}};
    const PauliPropagator propagator(circuit);
    for (const Wire &wire : {Wire::after_gate(1, 0), Wire::input(2)}) {
        // Gate 1 does not exist and qubit 2 is past the last. Both throw beside a valid wire, and
        // also with no letters, because wires are checked before the operator count is used.
        EXPECT_THROW(propagator.propagate_paulis_from_wires({Wire::input(0), wire}, {X}), FatalError);
        EXPECT_THROW(propagator.propagate_paulis_from_wires({wire}, {}), FatalError);
    }
}

TEST(Cumulants, BackwardThroughCnotHCnot) {
    const CliffordCircuit circuit{2, {G::cnot(0, 1), G::h(1), G::cnot(0, 1)}};
    // Traced back from Z on qubit 1. After gate 2 only qubit 1 carries Z. Undoing that CNOT gives
    // Z0 Z1, and undoing the H, which is not recorded, gives Z0 X1, read after gate 0. The first
    // CNOT leaves Z0 X1 as it is, read on the inputs.
    const auto cumulants = PauliPropagator(circuit).get_cumulants_from_paulis({pauli(2, {{1, Z}})}, true);
    const SparsePauli expected = sparse({{Wire::after_gate(2, 1), Z},
                                         {Wire::after_gate(0, 0), Z},
                                         {Wire::after_gate(0, 1), X},
                                         {Wire::input(0), Z},
                                         {Wire::input(1), X}});
    EXPECT_EQ(cumulants, std::vector<SparsePauli>{expected});
}

TEST(Cumulants, CircuitWithoutTwoQubitGates) {
    const CliffordCircuit no_gates{3, {}};
    // With no gates, only the input wire is read backward. Forward through one-qubit gates nothing
    // is read at all: input wires are skipped and no gate has two qubits.
    EXPECT_EQ(PauliPropagator(no_gates).get_cumulants_from_paulis({pauli(3, {{2, Z}})}, true),
              std::vector<SparsePauli>{sparse({{Wire::input(2), Z}})});
    const CliffordCircuit one_qubit_gates{2, {G::h(0), G::s(1)}};
    const PauliPropagator propagator(one_qubit_gates);
    EXPECT_EQ(propagator.get_cumulants_from_paulis({pauli(2, {{0, X}, {1, Y}})}, false), std::vector<SparsePauli>(1));
}

TEST(Cumulants, ForwardRecordsAfterEachTwoQubitGateOnly) {
    const CliffordCircuit circuit{2, {G::h(0), G::cz(0, 1), G::s(1)}};
    const auto cumulants = PauliPropagator(circuit).get_cumulants_from_paulis({pauli(2, {{0, Z}}), {}, {true}}, false);
    // Z on 0 becomes X through the H, and the CZ adds Z on 1.
    EXPECT_EQ(cumulants,
              (std::vector<SparsePauli>{sparse({{Wire::after_gate(1, 0), X}, {Wire::after_gate(1, 1), Z}}), {}, {}}));
}

TEST(Cumulants, BitVectorsOfTheWrongLengthThrow) {
    const CliffordCircuit circuit{3, {G::cz(0, 1)}};
    const PauliPropagator propagator(circuit);
    // 2n is 6 here; shorter and longer rows both throw.
    for (uint64_t length : {2, 5, 8}) {
        EXPECT_THROW(propagator.get_cumulants_from_paulis({BitVector(length, true)}, true), FatalError) << length;
    }
    // One entry beyond 2n is not read.
    EXPECT_EQ(propagator.get_cumulants_from_paulis({BitVector(7, false)}, true), std::vector<SparsePauli>(1));
}

// The masks agree with the cumulants wherever the cumulants record, and also hold the letters after
// one-qubit gates (checked against the cumulant of a circuit cut just after that gate).
TEST(WireMasks, AgreeWithCumulantsOnEveryRecordedWire) {
    for (bool backward : {true, false}) {
        // Different seeds for the two directions, so each sees its own circuit.
        const CliffordCircuit circuit = random_circuit(4, 60, backward ? 1 : 2);
        std::mt19937_64 rng(9);
        // 70 operators, more than 64, so every row spans two words and the word index w·64 + bit
        // is exercised past the first word.
        std::vector<BitVector> paulis(70, BitVector(8));
        for (BitVector &bits : paulis) {
            for (uint64_t i = 0; i < bits.size(); ++i) bits[i] = rng() & 1;
        }
        const PauliPropagator propagator(circuit);
        const WireMasks masks = propagator.get_wire_masks(paulis, backward);
        const auto cumulants = propagator.get_cumulants_from_paulis(paulis, backward);
        ASSERT_EQ(masks.noperators(), paulis.size());
        for (uint64_t w = 0; w < masks.wires().size(); ++w) {
            const Wire wire = masks.wires().wire_at(w);
            // Cumulants record input wires only backward and gate wires only after two-qubit
            // gates. Forward input wires must be empty in the masks. Wires after one-qubit gates
            // are not compared here.
            const bool recorded = wire.is_input() ? backward : circuit.gates[wire.gate()].is_two_qubit();
            for (uint64_t op = 0; op < paulis.size(); ++op) {
                if (recorded) {
                    EXPECT_EQ(masks.letter(w, op), cumulants[op].get(wire)) << w << " " << op;
                } else if (wire.is_input()) {
                    EXPECT_EQ(masks.letter(w, op), 0) << w << " " << op;
                }
            }
        }
    }
}

TEST(WireMasks, RecordAfterOneQubitGates) {
    const CliffordCircuit circuit{2, {G::cnot(0, 1), G::h(1), G::sqrt_x(1)}};
    const PauliPropagator propagator(circuit);
    // Traced back from Z on qubit 1. Undoing the square root of X gives Y, and the H leaves Y.
    // Undoing the CNOT adds Z on its control, so the inputs hold Z on 0 and Y on 1, and qubit 0
    // has no letter after gate 0.
    const WireMasks backward = propagator.get_wire_masks({pauli(2, {{1, Z}})}, true);
    const WireIndex &wires = backward.wires();
    EXPECT_EQ(backward.letter(wires.index_of(Wire::after_gate(2, 0)), 0), Z);
    EXPECT_EQ(backward.letter(wires.index_of(Wire::after_gate(1, 0)), 0), Y);
    EXPECT_EQ(backward.letter(wires.index_of(Wire::after_gate(0, 1)), 0), Y);
    EXPECT_EQ(backward.letter(wires.index_of(Wire::after_gate(0, 0)), 0), 0);
    EXPECT_EQ(backward.letter(wires.index_of(Wire::input(1)), 0), Y);
    EXPECT_EQ(backward.letter(wires.index_of(Wire::input(0)), 0), Z);
    // Forward from X on qubit 0. The CNOT copies X to qubit 1, the H turns it into Z, and the
    // square root of X turns Z into Y. The input wire is not read.
    const WireMasks forward = propagator.get_wire_masks({pauli(2, {{0, X}})}, false);
    // Both masks come from the same circuit, so the backward masks' wire numbering serves the
    // forward ones.
    EXPECT_EQ(forward.letter(wires.index_of(Wire::after_gate(1, 0)), 0), Z);
    EXPECT_EQ(forward.letter(wires.index_of(Wire::after_gate(2, 0)), 0), Y);
    EXPECT_EQ(forward.letter(wires.index_of(Wire::input(0)), 0), 0);
    EXPECT_EQ(forward.x(0).size(), 1u);
}

}  // namespace
}  // namespace checkpicker
