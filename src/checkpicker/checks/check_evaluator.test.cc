#include "checkpicker/checks/check_evaluator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "checkpicker/test_helpers.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

// CNOT(0, 1) then H(1) on three qubits, qubit 2 free for the check, depolarizing noise.
CheckEvaluator evaluator_with(Metric metric, std::vector<uint64_t> measured) {
    CheckEvaluator evaluator;
    evaluator.metric = metric;
    evaluator.circuit = CliffordCircuit{3, {CliffordGate::cnot(0, 1), CliffordGate::h(1)}};
    evaluator.noise_models = {UNoiseModel{UniformDepolarizing::from_probability(0.01)}};
    evaluator.measured_qubits = std::move(measured);
    evaluator.ancilla = 2;
    return evaluator;
}

SparsePauli single(const Wire &wire, PauliLetter letter) { return testing::pauli_of({{wire, letter}}); }

TEST(CheckEvaluator, VirtualZsFollowTheAncillasZForward) {
    const CheckEvaluator evaluator = evaluator_with(Gamma{}, {0, 1});
    // The empty check: Z on the ancilla comes back as Z on the ancilla alone.
    EXPECT_EQ(evaluator.compute_vzs(SparsePauli{}), (std::vector<uint64_t>{2}));
    // Z on the control after the CNOT reaches the output as Z on qubit 0: measured with the ancilla.
    EXPECT_EQ(evaluator.compute_vzs(single(Wire::after_gate(0, 0), 3)), (std::vector<uint64_t>{0, 2}));
    // Z on the target before the H reaches the output as X on qubit 1: not measurable.
    try {
        evaluator.compute_vzs(single(Wire::after_gate(0, 1), 3));
        FAIL();
    } catch (const FatalError &error) {
        EXPECT_EQ(std::string(error.what()),
                  "Unexpected X component in forward propagatated check in the presence of measured qubits.");
    }
}

TEST(CheckEvaluator, GammaWithoutLogicalObservablesIsOne) {
    const CheckEvaluator evaluator = evaluator_with(Gamma{}, {});
    EXPECT_EQ(evaluator.evaluate(single(Wire::after_gate(0, 0), 3), {}).value, 1.0);
    EXPECT_EQ(evaluator.get_current_energy(), 1.0);
}

TEST(CheckEvaluator, ACheckThatSeesErrorsLowersGammaAndEvaluatingChangesNothing) {
    // Readout flips on both measured qubits are logical errors; a check measuring Z on qubit 0
    // (through its virtual Z) catches the flip of qubit 0, and the ancilla's own flip is harmless.
    CheckEvaluator evaluator = evaluator_with(Gamma{}, {0, 1});
    evaluator.noise_models = {UNoiseModel{Readout{0.05}}};
    const double rate = -0.5 * std::log(1 - 0.1);
    const double before = evaluator.get_current_energy();
    EXPECT_DOUBLE_EQ(before, std::exp(2 * (rate + rate)));
    const SparsePauli check = single(Wire::after_gate(0, 0), 3);
    const Energy energy = evaluator.evaluate(check, evaluator.compute_vzs(check));
    EXPECT_DOUBLE_EQ(energy.value, std::exp(2 * rate));
    EXPECT_DOUBLE_EQ(energy.rank, 2 * rate);  // gamma is ranked by its logarithm
    EXPECT_EQ(evaluator.get_current_energy(), before);
}

TEST(CheckEvaluator, TheCandidateKeepsItsOwnVirtualZsWhenEarlierChecksHaveNone) {
    // A committed check on ancilla 3 recorded without a virtual-Z list: the candidate's list must
    // still pair with the candidate's ancilla, so both evaluations agree.
    CheckEvaluator bare = evaluator_with(BalancedGamma{}, {0, 1});
    bare.circuit.nqubits = 4;
    bare.check_ancillas = {3};
    CheckEvaluator listed = bare;
    listed.check_virtual_zs = {{}};
    const SparsePauli check = single(Wire::after_gate(0, 0), 3);
    const Energy from_bare = bare.evaluate(check, {0, 2});
    const Energy from_listed = listed.evaluate(check, {0, 2});
    EXPECT_EQ(from_bare.value, from_listed.value);
    EXPECT_EQ(from_bare.rank, from_bare.value);  // balanced gamma is ranked by its value
}

TEST(CheckEvaluator, AnUsedAncillaIsRefused) {
    CheckEvaluator evaluator = evaluator_with(Gamma{}, {});
    evaluator.ancilla = 1;
    EXPECT_THROW(evaluator.evaluate(SparsePauli{}, {}), FatalError);
}

}  // namespace
}  // namespace checkpicker
