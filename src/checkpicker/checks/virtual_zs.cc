#include "checkpicker/checks/virtual_zs.h"

#include "checkpicker/pauli/check_operators.h"
#include "checkpicker/pauli/pauli_like.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

std::vector<uint64_t> virtual_zs_of(const CliffordCircuit &trial, uint64_t ancilla) {
    PauliSet observable = check_observable(trial.nqubits, ancilla, {});
    conjugate_with_circuit(observable, trial);
    const BitVector bits = observable.get_as_vec_bool(0).second;
    std::vector<uint64_t> vzs;
    for (uint64_t qubit = 0; qubit < trial.nqubits; ++qubit) {
        if (qubit != ancilla && bits[qubit]) {
            throw FatalError(
                "Unexpected X component in forward propagatated check in the presence of measured qubits.");
        }
        if (bits[trial.nqubits + qubit]) {
            vzs.push_back(qubit);
        }
    }
    return vzs;
}

}  // namespace checkpicker
