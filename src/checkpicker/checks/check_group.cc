#include "checkpicker/checks/check_group.h"

#include <algorithm>

#include "checkpicker/pauli/pauli_propagator.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

CheckGroup CheckGroup::create(const CliffordCircuit &circuit, const std::vector<Wire> &wires,
                              const std::vector<PauliLetter> &letters, const std::vector<uint64_t> &measured_qubits,
                              const StabilizerGroup &stabilizer_group) {
    const std::vector<Label> labels = support_labels(wires, letters);
    // One row per label, then one per measured qubit: the operators at the input to be combined.
    BitMatrix rows = PauliPropagator(circuit).propagate_paulis_from_wires(wires, letters);
    const BitMatrix measured_rows = back_propagate_measurements(circuit, measured_qubits);
    rows.insert(rows.end(), measured_rows.begin(), measured_rows.end());
    if (rows.empty()) {
        return CheckGroup({});
    }
    // In the quotient, a combination vanishes exactly when its product lies in the stabilizer group.
    if (!stabilizer_group.empty()) {
        rows = mult_f2(rows, stabilizer_group.get_nullspace());
    }
    std::vector<Check> generators;
    for (const BitVector &combination : nullspace(rows)) {
        poll_cancellation();
        Check generator;
        for (uint64_t j = 0; j < combination.size(); ++j) {
            if (!combination[j]) {
                continue;
            }
            if (j < labels.size()) {
                generator.pauli.update(labels[j].first, labels[j].second);
            } else {
                generator.measured.push_back(measured_qubits[j - labels.size()]);
            }
        }
        generators.push_back(std::move(generator));
    }
    return CheckGroup(std::move(generators));
}

Check CheckGroup::get_check(const std::vector<bool> &coordinates) const {
    Check check;
    for (uint64_t i = 0; i < coordinates.size(); ++i) {
        if (!coordinates[i]) {
            continue;
        }
        const Check &generator = at(generators_, i);
        for (const auto &[wire, letter] : generator.pauli) {
            check.pauli.update(wire, letter);
        }
        for (uint64_t qubit : generator.measured) {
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
