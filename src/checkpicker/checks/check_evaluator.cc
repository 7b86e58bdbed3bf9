#include "checkpicker/checks/check_evaluator.h"

#include "checkpicker/util/errors.h"
#include "checkpicker/pauli/pauli_like.h"
#include "checkpicker/pauli/pauli_set.h"
#include "checkpicker/circuit/check_gadget.h"
#include "checkpicker/evaluation/check_coverage.h"

namespace checkpicker {

namespace {

Energy energy_of(const CheckEvaluator &evaluator, const CliffordCircuit &circuit, const std::vector<uint64_t> &ancillas,
                 const std::vector<std::vector<uint64_t>> &virtual_zs) {
    Coverage coverage(circuit, evaluator.noise_models);
    coverage.set_check_cumulants(ancillas, virtual_zs);
    coverage.set_logical_cumulants(evaluator.stabilizers, evaluator.measured_qubits);
    return energy(evaluator.metric, coverage);
}

}  // namespace

Energy CheckEvaluator::evaluate(const SparsePauli &check, const std::vector<uint64_t> &vzs) const {
    const CliffordCircuit trial = add_check_no_allocate(circuit, check, ancilla);
    std::vector<uint64_t> ancillas = check_ancillas;
    ancillas.push_back(ancilla);
    // Lists pair with ancillas by position: the candidate's list must land beside its own ancilla.
    std::vector<std::vector<uint64_t>> virtual_zs = check_virtual_zs;
    virtual_zs.resize(check_ancillas.size());
    virtual_zs.push_back(vzs);
    return energy_of(*this, trial, ancillas, virtual_zs);
}

double CheckEvaluator::get_current_energy() const {
    return energy_of(*this, circuit, check_ancillas, check_virtual_zs).value;
}

std::vector<uint64_t> CheckEvaluator::compute_vzs(const SparsePauli &check) const {
    const CliffordCircuit trial = add_check_no_allocate(circuit, check, ancilla);
    PauliSet observable = PauliSet::new_empty(trial.nqubits, 1);
    observable.set_entry(0, ancilla, false, true);
    conjugate_with_circuit(observable, trial);
    const BitVector bits = observable.get_as_vec_bool(0).second;
    std::vector<uint64_t> vzs;
    for (uint64_t qubit = 0; qubit < trial.nqubits; ++qubit) {
        if (qubit != ancilla && bits[qubit]) {
            throw FatalError("Unexpected X component in forward propagatated check in the presence of measured qubits.");
        }
        if (bits[trial.nqubits + qubit]) {
            vzs.push_back(qubit);
        }
    }
    return vzs;
}

}  // namespace checkpicker
