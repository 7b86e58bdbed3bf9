/*
 * Tests LetterSweep against a Pauli set. Random operators are swept through random circuits and
 * must end with the same letters on every qubit. A gate or qubit past the last, or an unknown gate
 * kind, must throw.
 */
#include "checkpicker/pauli/letter_sweep.h"

#include <gtest/gtest.h>

#include <random>

#include "checkpicker/circuit/clifford_circuit.perf.h"
#include "checkpicker/pauli/pauli_like.h"
#include "checkpicker/pauli/pauli_set.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

TEST(LetterSweep, CarriesTheLettersThatAPauliSetCarries) {
    // Every gate kind, on random operators: the signed kernels of a Pauli set are the oracle.
    std::mt19937_64 rng(5);
    for (uint64_t nqubits : {2, 3, 9}) {
        const CliffordCircuit circuit = perf::random_circuit(nqubits, 400, nqubits);
        for (int trial = 0; trial < 20; ++trial) {
            LetterSweep sweep(nqubits);
            PauliSet set = PauliSet::new_empty(nqubits, 1);
            for (uint64_t qubit = 0; qubit < nqubits; ++qubit) {
                const bool x = rng() & 1, z = rng() & 1;
                sweep.set(qubit, x, z);
                set.set_entry(0, qubit, x, z);
            }
            sweep.conjugate_with(circuit.gates);
            // The Pauli set is pushed through gate by gate; only its letters are compared, since
            // the sweep keeps no sign.
            conjugate_with_circuit(set, circuit);
            for (uint64_t qubit = 0; qubit < nqubits; ++qubit) {
                EXPECT_EQ(sweep.get(qubit), set.get_entry(0, qubit)) << nqubits << " qubits, qubit " << qubit;
            }
        }
    }
}

TEST(LetterSweep, RefusesGatesItCannotApply) {
    LetterSweep sweep(2);
    const std::vector<CliffordGate> past_the_last{CliffordGate::cnot(0, 2)};
    EXPECT_THROW(sweep.conjugate_with(past_the_last), FatalError);
    // Kind 7 is one past the seven kinds the sweep's table holds.
    const std::vector<CliffordGate> unknown_kind{{static_cast<GateKind>(7), 0, 1}};
    EXPECT_THROW(sweep.conjugate_with(unknown_kind), FatalError);
    // set checks its qubit as well: qubit 2 is past the last of two.
    EXPECT_THROW(sweep.set(2, true, false), FatalError);
}

}  // namespace
}  // namespace checkpicker
