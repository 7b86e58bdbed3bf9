#include "checkpicker/checks/check_evaluator.h"

#include "checkpicker/checks/check_gadget.h"
#include "checkpicker/checks/virtual_zs.h"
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
    return virtual_zs_of(add_check_no_allocate(circuit, check, ancilla), ancilla);
}

}  // namespace checkpicker
