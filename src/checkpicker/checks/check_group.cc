/*
 * Builds the group of admissible checks on a support and turns its coordinate vectors into
 * concrete checks. `create` carries each label and each measured qubit's final Z back to the
 * circuit input as one row each. When there are stabilizers, it maps the rows through the
 * stabilizer group's null space. It then keeps the null-space basis of the rows. `generator` maps
 * one basis vector back to labels and measured qubits by row index, and `get_check` multiplies the
 * generators that a coordinate vector selects.
 */
#include "checkpicker/checks/check_group.h"

#include <algorithm>

#include "checkpicker/pauli/pauli_propagator.h"
#include "checkpicker/util/cancellation.h"

namespace checkpicker {

CheckGroup CheckGroup::create(const CliffordCircuit &circuit, const std::vector<Wire> &wires,
                              const std::vector<PauliLetter> &letters, const std::vector<uint64_t> &measured_qubits,
                              const StabilizerGroup &stabilizer_group) {
    std::vector<Label> labels = support_labels(wires, letters);
    // One row per label, then one per measured qubit: the operators at the input to be combined.
    BitMatrix rows = PauliPropagator(circuit).propagate_paulis_from_wires(wires, letters);
    const BitMatrix measured_rows = back_propagate_measurements(circuit, measured_qubits);
    rows.insert(rows.end(), measured_rows.begin(), measured_rows.end());
    if (rows.empty()) {
        // Neither labels nor measured qubits: dimension zero.
        return CheckGroup(std::move(labels), measured_qubits, NullSpaceBasis());
    }
    // In the quotient, a combination vanishes exactly when its product lies in the stabilizer group.
    if (!stabilizer_group.empty()) {
        rows = mult_f2(rows, stabilizer_group.get_nullspace());
    }
    NullSpaceBasis basis = null_space_basis(rows);
    return CheckGroup(std::move(labels), measured_qubits, std::move(basis));
}

Check CheckGroup::generator(uint64_t i) const {
    Check generator;
    for (uint64_t row : basis_.entries(i)) {
        // With 4 labels, row 5 is `measured_qubits_[1]`.
        if (row < labels_.size()) {
            generator.pauli.update(labels_[row].first, labels_[row].second);
        } else {
            generator.measured.push_back(measured_qubits_[row - labels_.size()]);
        }
    }
    return generator;
}

Check CheckGroup::get_check(const std::vector<bool> &coordinates) const {
    Check check;
    for (uint64_t i = 0; i < coordinates.size(); ++i) {
        if (!coordinates[i]) {
            continue;
        }
        // Polled once per selected generator, before it is built.
        poll_cancellation();
        const Check generator = this->generator(i);
        for (const auto &[wire, letter] : generator.pauli) {
            check.pauli.update(wire, letter);
        }
        for (uint64_t qubit : generator.measured) {
            // Measured qubits combine as a symmetric difference: {0, 2} then {2} leaves {0}.
            auto found = std::find(check.measured.begin(), check.measured.end(), qubit);
            if (found != check.measured.end()) {
                check.measured.erase(found);
            } else {
                check.measured.push_back(qubit);
            }
        }
    }
    return check;
}

}  // namespace checkpicker
