/*
 * Builds trial circuits with a candidate check's gadget inserted on the evaluator's ancilla and
 * scores them with the evaluator's metric. Every method rebuilds a Coverage from scratch, from the
 * noise models, the check ancillas paired with their virtual-Z lists, and the stabilizers with the
 * measured qubits. The evaluator's fields are only read, so scoring a candidate leaves the
 * committed checks and the current energy unchanged.
 */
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

// The energy of `trial`, the circuit with a candidate inserted, measured together with `vzs`.
Energy trial_energy(const CheckEvaluator &evaluator, const CliffordCircuit &trial, const std::vector<uint64_t> &vzs) {
    std::vector<uint64_t> ancillas = evaluator.check_ancillas;
    ancillas.push_back(evaluator.ancilla);
    // Lists pair with ancillas by position: the candidate's list must land beside its own ancilla.
    std::vector<std::vector<uint64_t>> virtual_zs = evaluator.check_virtual_zs;
    // With ancilla 3 committed and no lists recorded, this adds one empty list, so `vzs` lands at
    // index 1 beside the candidate's ancilla.
    virtual_zs.resize(evaluator.check_ancillas.size());
    virtual_zs.push_back(vzs);
    return energy_of(evaluator, trial, ancillas, virtual_zs);
}

}  // namespace

Energy CheckEvaluator::evaluate(const SparsePauli &check, const std::vector<uint64_t> &vzs) const {
    return trial_energy(*this, add_check_no_allocate(circuit, check, ancilla), vzs);
}

std::pair<Energy, std::vector<uint64_t>> CheckEvaluator::score(const SparsePauli &check, bool with_vzs) const {
    const CliffordCircuit trial = add_check_no_allocate(circuit, check, ancilla);
    // Without `with_vzs`, the candidate's ancilla outcome is combined with no measured qubit.
    std::vector<uint64_t> vzs = with_vzs ? virtual_zs_of(trial, ancilla) : std::vector<uint64_t>{};
    const Energy energy = trial_energy(*this, trial, vzs);
    return {energy, std::move(vzs)};
}

double CheckEvaluator::get_current_energy() const {
    // The candidate and its ancilla take no part here.
    return energy_of(*this, circuit, check_ancillas, check_virtual_zs).value;
}

std::vector<uint64_t> CheckEvaluator::compute_vzs(const SparsePauli &check) const {
    return virtual_zs_of(add_check_no_allocate(circuit, check, ancilla), ancilla);
}

}  // namespace checkpicker
