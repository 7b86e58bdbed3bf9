#include "checkpicker/checks/rotation_constraints.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "checkpicker/checks/check_group.test.h"
#include "checkpicker/test_helpers.h"

namespace checkpicker {
namespace {

using namespace check_space_testing;
using G = CliffordGate;
using testing::fatal_message;
using testing::pauli_of;

constexpr PauliLetter X = 1, Y = 2, Z = 3;

// CNOT(0, 1); the labels' operators at the input and the axes there are worked out by hand.
const CliffordCircuit cnot_circuit{2, {G::cnot(0, 1)}};
const Wire input0 = Wire::input(0), input1 = Wire::input(1), control_after = Wire::after_gate(0, 0),
           target_after = Wire::after_gate(0, 1);
const std::vector<Label> cnot_labels = {
    {input0, X},         // X0
    {input0, Y},         // Y0
    {input0, Z},         // Z0
    {input1, X},         // X1
    {input1, Z},         // Z1
    {control_after, X},  // X0 X1
    {control_after, Z},  // Z0
    {target_after, X},   // X1
    {target_after, Z},   // Z0 Z1
};
const std::vector<PauliRotation> cnot_rotations = {
    {1, {{1, Z}}},          // after the CNOT; Z0 Z1 at the input
    {0, {{1, X}}},          // before it; X1
    {1, {{0, Y}}},          // after it; Y0 X1
    {0, {{0, Z}, {1, Z}}},  // before it; Z0 Z1
};

TEST(RotationColumns, HandMadeCasesOnACnot) {
    // Earlier labels: every label comes before a rotation after the gate, the input wires alone
    // before one before the gate.
    const BitMatrix earlier = {
        {1, 0, 1, 1},  // input0 X
        {1, 0, 0, 1},  // input0 Y
        {0, 0, 1, 0},  // input0 Z
        {1, 0, 0, 1},  // input1 X
        {0, 1, 1, 0},  // input1 Z
        {0, 0, 1, 0},  // control_after X
        {0, 0, 1, 0},  // control_after Z
        {1, 0, 0, 0},  // target_after X
        {0, 0, 0, 0},  // target_after Z
    };
    EXPECT_EQ(rotation_columns(cnot_circuit, cnot_labels, cnot_rotations, PassingLabels::earlier), earlier);
    // Later labels: none after a rotation after the gate, the wires after it for one before it.
    const BitMatrix later = {
        {0, 0, 0, 0},  // input0 X
        {0, 0, 0, 0},  // input0 Y
        {0, 0, 0, 0},  // input0 Z
        {0, 0, 0, 0},  // input1 X
        {0, 0, 0, 0},  // input1 Z
        {0, 0, 0, 0},  // control_after X
        {0, 0, 0, 0},  // control_after Z
        {0, 0, 0, 1},  // target_after X
        {0, 1, 0, 0},  // target_after Z
    };
    EXPECT_EQ(rotation_columns(cnot_circuit, cnot_labels, cnot_rotations, PassingLabels::later), later);
    EXPECT_EQ(rotation_columns(cnot_circuit, cnot_labels, {}, PassingLabels::earlier), BitMatrix(9, BitVector{}));
    EXPECT_EQ(rotation_columns(cnot_circuit, {}, cnot_rotations, PassingLabels::earlier), BitMatrix{});
}

TEST(RotationColumns, SafeChecksAddUpToZero) {
    // X on the target before and after the CNOT: the identity. Between its letters a ZZ rotation
    // before the gate meets X1 alone; a rotation after the gate meets both letters or neither.
    const SparsePauli check = pauli_of({{input1, X}, {target_after, X}});
    const std::vector<PauliRotation> after_the_gate = {cnot_rotations[0], cnot_rotations[2]};
    for (PassingLabels passing : {PassingLabels::earlier, PassingLabels::later}) {
        EXPECT_TRUE(is_rotation_safe(cnot_circuit, check, after_the_gate, passing));
        EXPECT_FALSE(is_rotation_safe(cnot_circuit, check, {cnot_rotations[3]}, passing));
        EXPECT_TRUE(is_rotation_safe(cnot_circuit, check, {}, passing));
    }
}

TEST(RotationColumns, PlacesPastTheCircuitAreIndexErrors) {
    EXPECT_EQ(
        fatal_message([] { rotation_columns(cnot_circuit, cnot_labels, {{2, {{0, Z}}}}, PassingLabels::earlier); }),
        "index 2 out of range for length 2");
    EXPECT_EQ(
        fatal_message([] { rotation_columns(cnot_circuit, cnot_labels, {{0, {{2, Z}}}}, PassingLabels::earlier); }),
        "index 2 out of range for length 2");
    const std::vector<Label> past_the_gates = {{Wire::after_gate(1, 0), X}};
    EXPECT_EQ(fatal_message([&] { rotation_columns(cnot_circuit, past_the_gates, {}, PassingLabels::later); }),
              "index 1 out of range for length 1");
}

// The passing labels multiplied at the point right before the rotation's gate, each letter moved
// there on its own: forward from an earlier wire, backward from a later one. Nothing goes through
// the circuit input, unlike the columns.
BitVector passing_part_at_rotation(const CliffordCircuit &circuit, const SparsePauli &check,
                                   const PauliRotation &rotation, PassingLabels passing) {
    const int64_t point = static_cast<int64_t>(rotation.before_gate);
    BitVector total(2 * circuit.nqubits, false);
    for (const auto &[wire, letter] : check) {
        const bool earlier = wire.time() < point;
        if (earlier != (passing == PassingLabels::earlier)) {
            continue;
        }
        PauliSet single = PauliSet::new_empty(circuit.nqubits, 1);
        single.set_entry(0, qubit_of_wire(circuit, wire), letter_x(letter), letter_z(letter));
        for (int64_t g = wire.time() + 1; g < point; ++g) {
            single.conjugate_with_gate(circuit.gates[static_cast<uint64_t>(g)]);
        }
        for (int64_t g = wire.time(); g >= point; --g) {
            conjugate_with_inverse(single, circuit.gates[static_cast<uint64_t>(g)]);
        }
        add_assign(total, single.get_as_vec_bool(0).second);
    }
    return total;
}

bool commutes_with_axis(const BitVector &pauli, const PauliRotation &rotation, uint64_t nqubits) {
    bool anticommutes = false;
    for (const auto &[qubit, letter] : rotation.axis) {
        anticommutes ^= (pauli[qubit] && letter_z(letter)) != (pauli[nqubits + qubit] && letter_x(letter));
    }
    return !anticommutes;
}

bool safe_at_every_rotation(const Scenario &scenario, const SparsePauli &check,
                            const std::vector<PauliRotation> &rotations) {
    const PassingLabels passing = passing_labels(scenario.measured);
    for (const PauliRotation &rotation : rotations) {
        const BitVector part = passing_part_at_rotation(scenario.circuit, check, rotation, passing);
        if (!commutes_with_axis(part, rotation, scenario.circuit.nqubits)) return false;
    }
    return true;
}

// Axes of one or two letters on data qubits, at any point from before the first gate to after the last.
std::vector<PauliRotation> random_rotations(std::mt19937_64 &rng, const Scenario &scenario) {
    std::vector<PauliRotation> rotations(draw(rng, 1, 4));
    for (PauliRotation &rotation : rotations) {
        rotation.before_gate = draw(rng, 0, scenario.circuit.gates.size());
        const uint64_t first = draw(rng, 0, scenario.data_qubits - 1);
        rotation.axis.emplace_back(first, draw(rng, X, Z));
        const uint64_t second = draw(rng, 0, scenario.data_qubits - 1);
        if (second != first && draw(rng, 0, 1) == 1) rotation.axis.emplace_back(second, draw(rng, X, Z));
    }
    return rotations;
}

// Against the letters moved to each rotation's point: the decoder's own candidates are safe exactly
// when the columns say so (and some are not); the rotation-safe decoder's are admissible and safe.
TEST(RotationColumns, ConstrainedCandidatesAreSafeAndAdmissible) {
    std::mt19937_64 rng(17);
    for (Knowledge knowledge : {Knowledge::zero_state, Knowledge::measurements}) {
        uint64_t unsafe = 0, constrained = 0;
        for (int trial = 0; trial < 300; ++trial) {
            const Scenario scenario = random_scenario(rng, knowledge);
            const std::vector<PauliRotation> rotations = random_rotations(rng, scenario);
            SCOPED_TRACE(describe(scenario) + ", " + std::to_string(rotations.size()) + " rotations");
            const PassingLabels passing = passing_labels(scenario.measured);
            const CheckDecoder decoder = CheckDecoder::create(scenario.circuit, scenario.wires, scenario.letters,
                                                              scenario.measured, scenario.stabilizers, trial);
            for (const SparsePauli &candidate : decoder.find_checks()) {
                const bool safe = safe_at_every_rotation(scenario, candidate, rotations);
                EXPECT_EQ(is_rotation_safe(scenario.circuit, candidate, rotations, passing), safe)
                    << describe(candidate);
                unsafe += !safe;
            }
            const CheckDecoder safe_decoder = rotation_safe_decoder(scenario.circuit, decoder, rotations, passing);
            const BitMatrix known = known_operators(scenario);
            for (const SparsePauli &candidate : safe_decoder.find_checks()) {
                EXPECT_TRUE(in_span(known, input_operator(scenario.circuit, candidate))) << describe(candidate);
                EXPECT_TRUE(safe_at_every_rotation(scenario, candidate, rotations)) << describe(candidate);
                ++constrained;
            }
        }
        EXPECT_GT(unsafe, 50u);
        EXPECT_GT(constrained, 200u);
    }
}

}  // namespace
}  // namespace checkpicker
