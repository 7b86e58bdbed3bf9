#include "checkpicker/checks/check_gadget.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "checkpicker/test_helpers.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

using G = CliffordGate;

using testing::fatal_message;
using testing::pauli_of;

TEST(AddCheck, GadgetsLandAfterTheGateWhereTheirWireBegins) {
    struct Case {
        std::vector<CliffordGate> gates;
        SparsePauli check;
        std::vector<CliffordGate> expected;
    };
    const std::vector<Case> cases = {
        {{G::cz(0, 1)}, pauli_of({{Wire::after_gate(0, 1), 3}}), {G::h(2), G::cz(0, 1), G::cz(2, 1), G::h(2)}},
        {{G::cz(0, 1)},
         pauli_of({{Wire::input(0), 1}}),
         {G::h(2), G::h(0), G::cz(2, 0), G::h(0), G::cz(0, 1), G::h(2)}},
        {{G::cnot(1, 0), G::h(1)},
         pauli_of({{Wire::after_gate(1, 0), 2}}),
         {G::h(2), G::cnot(1, 0), G::h(1), G::sqrt_x(1), G::cz(2, 1), G::sqrt_xd(1), G::h(2)}},
        // The empty check: H first, the input gates in order, H last.
        {{G::cnot(0, 1), G::s(1)}, SparsePauli{}, {G::h(2), G::cnot(0, 1), G::s(1), G::h(2)}},
        // Gates after the last entry keep their order behind it.
        {{G::h(0), G::cz(0, 1), G::s(0)},
         pauli_of({{Wire::input(1), 3}}),
         {G::h(2), G::cz(2, 1), G::h(0), G::cz(0, 1), G::s(0), G::h(2)}},
    };
    for (const Case &c : cases) {
        CliffordCircuit circuit = add_check_no_allocate(CliffordCircuit{3, c.gates}, c.check, 2);
        EXPECT_EQ(circuit.gates, c.expected);
        EXPECT_EQ(circuit.nqubits, 3u);
    }
}

TEST(AddCheck, TwoEntriesAfterOneGateBothFollowIt) {
    SparsePauli check = pauli_of({{Wire::after_gate(0, 0), 3}, {Wire::after_gate(0, 1), 1}});
    CliffordCircuit circuit = add_check_no_allocate(CliffordCircuit{3, {G::cz(0, 1), G::h(0)}}, check, 2);
    ASSERT_EQ(circuit.gates.size(), 8u);
    EXPECT_EQ(circuit.gates[1], G::cz(0, 1));
    // Either gadget may come first; both sit between the CZ and the H.
    const std::vector<CliffordGate> z_first = {G::cz(2, 0), G::h(1), G::cz(2, 1), G::h(1)};
    const std::vector<CliffordGate> x_first = {G::h(1), G::cz(2, 1), G::h(1), G::cz(2, 0)};
    const std::vector<CliffordGate> middle(circuit.gates.begin() + 2, circuit.gates.begin() + 6);
    EXPECT_TRUE(middle == z_first || middle == x_first);
    EXPECT_EQ(circuit.gates[6], G::h(0));
}

TEST(AddCheck, AnAncillaIsUsedWhereverAGateActsOnIt) {
    // (gates, ancilla, whether it is used): either operand of a two-qubit gate, a one-qubit gate's
    // qubit, but not the unused second field of a one-qubit gate (zero for h(2)).
    const std::vector<std::tuple<std::vector<CliffordGate>, uint64_t, bool>> cases = {
        {{G::h(1), G::cnot(0, 2)}, 0, true},
        {{G::cnot(2, 0), G::h(1)}, 0, true},
        {{G::h(2), G::s(0)}, 0, true},
        {{G::h(2), G::cz(1, 2)}, 0, false},
        {{}, 0, false},
    };
    for (const auto &[gates, ancilla, used] : cases) {
        const CliffordCircuit circuit{3, gates};
        if (used) {
            EXPECT_EQ(fatal_message([&, ancilla = ancilla] { add_check_no_allocate(circuit, SparsePauli{}, ancilla); }),
                      "Ancilla " + std::to_string(ancilla) + " is already used in the circuit");
        } else {
            EXPECT_EQ(add_check_no_allocate(circuit, SparsePauli{}, ancilla).gates.size(), gates.size() + 2);
        }
    }
}

TEST(AddCheck, Failures) {
    EXPECT_EQ(fatal_message([] { add_check_no_allocate(CliffordCircuit{3, {G::cz(0, 1)}}, SparsePauli{}, 1); }),
              "Ancilla 1 is already used in the circuit");
    EXPECT_EQ(fatal_message(
                  [] { add_check_no_allocate(CliffordCircuit{3, {G::cz(0, 1)}}, pauli_of({{Wire::input(0), 7}}), 2); }),
              "Identity Pauli in check :thinking: pauli = 7");
    EXPECT_EQ(fatal_message([] {
                  add_check_no_allocate(CliffordCircuit{3, {G::cz(0, 1)}}, pauli_of({{Wire::after_gate(1, 0), 3}}), 2);
              }),
              "index 1 out of range for length 1");
}

TEST(FixCheckPhase, InsertsThePhaseThatMakesTheObservablePositive) {
    struct Case {
        std::vector<CliffordGate> gates;
        std::vector<uint64_t> vzs;
        std::vector<CliffordGate> inserted;
    };
    const std::vector<Case> cases = {
        // Backward images of Z on the ancilla: +Z needs nothing.
        {{G::h(2), G::h(2)}, {}, {}},
        // +Y (Z -> X -> -Y -> +Y): Sd; -Y: S.
        {{G::h(2), G::s(2), G::h(2)}, {}, {G::sd(2)}},
        {{G::h(2), G::sd(2), G::h(2)}, {}, {G::s(2)}},
        // -Z (Z -> X -> -X -> -Z): S S.
        {{G::h(2), G::s(2), G::s(2), G::h(2)}, {}, {G::s(2), G::s(2)}},
        // A virtual Z on a qubit whose Z stays Z adds no phase; one carried to -Z flips the sign.
        {{G::h(2), G::h(2), G::sqrt_x(0), G::sqrt_x(0)}, {0}, {G::s(2), G::s(2)}},
        {{G::h(2), G::h(2), G::s(0)}, {0}, {}},
    };
    for (const Case &c : cases) {
        CliffordCircuit circuit{3, c.gates};
        fix_check_phase(circuit, 2, c.vzs);
        std::vector<CliffordGate> expected = c.gates;
        expected.insert(expected.begin() + 1, c.inserted.begin(), c.inserted.end());
        EXPECT_EQ(circuit.gates, expected);
    }
}

TEST(FixCheckPhase, Failures) {
    CliffordCircuit no_h{3, {G::cz(0, 1)}};
    EXPECT_EQ(fatal_message([&] { fix_check_phase(no_h, 2, {}); }), "No Hadamard on ancilla found");
    CliffordCircuit small{2, {G::h(1)}};
    EXPECT_EQ(fatal_message([&] { fix_check_phase(small, 2, {}); }), "index 2 out of range for length 2");
    EXPECT_EQ(fatal_message([&] { fix_check_phase(small, 1, {5}); }), "index 5 out of range for length 2");
}

}  // namespace
}  // namespace checkpicker
