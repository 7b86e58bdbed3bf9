/*
 * Pushes a Z on the ancilla through the trial circuit's gates, tracking Pauli letters only, and
 * collects in ascending order the qubits left with a Z component. An X left on any qubit other
 * than the ancilla is fatal.
 */
#include "checkpicker/checks/virtual_zs.h"

#include "checkpicker/pauli/letter_sweep.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

std::vector<uint64_t> virtual_zs_of(const CliffordCircuit &trial, uint64_t ancilla) {
    // Letters only: the signs do not matter here.
    LetterSweep observable(trial.nqubits);
    observable.set(ancilla, false, true);
    observable.conjugate_with(trial.gates);
    std::vector<uint64_t> vzs;
    for (uint64_t qubit = 0; qubit < trial.nqubits; ++qubit) {
        const auto [x, z] = observable.get(qubit);
        if (qubit != ancilla && x) {
            throw FatalError(
                "Unexpected X component in forward propagatated check in the presence of measured qubits.");
        }
        if (z) {
            vzs.push_back(qubit);
        }
    }
    return vzs;
}

}  // namespace checkpicker
