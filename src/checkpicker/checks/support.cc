/*
 * Helpers shared by check construction: building the label grid of a support, moving final Z
 * measurements back to the input, and refusing input-state knowledge given in both forms at once.
 */
#include "checkpicker/checks/support.h"

#include "checkpicker/pauli/pauli_like.h"
#include "checkpicker/pauli/pauli_set.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

std::vector<Label> support_labels(const std::vector<Wire> &wires, const std::vector<PauliLetter> &letters) {
    std::vector<Label> labels;
    // The product size is checked for overflow before reserving; with no wires or no letters the
    // result is empty.
    reserve_checked(labels, checked_mul(wires.size(), letters.size(), "support labels"), "support labels");
    for (const Wire &wire : wires) {
        for (PauliLetter letter : letters) {
            labels.emplace_back(wire, letter);
        }
    }
    return labels;
}

BitMatrix back_propagate_measurements(const CliffordCircuit &circuit, const std::vector<uint64_t> &measured_qubits) {
    PauliSet measurements = PauliSet::new_empty(circuit.nqubits, measured_qubits.size());
    for (uint64_t m = 0; m < measured_qubits.size(); ++m) {
        // Row m is Z (x false, z true) on the m-th measured qubit, so a duplicated qubit gives
        // equal rows.
        measurements.set_entry(m, measured_qubits[m], false, true);
    }
    // Conjugating by the inverse circuit takes each final Z back to the input operator whose value
    // it reports.
    conjugate_with_circuit_inverse(measurements, circuit);
    return measurements.get_columns();
}

void require_stabilizers_or_measurements(const StabilizerGroup &stabilizer_group,
                                         const std::vector<uint64_t> &measured_qubits) {
    // Empty means no rows, so a group holding only zero rows still counts as given.
    if (!stabilizer_group.empty() && !measured_qubits.empty()) {
        throw FatalError("Cannot have both non trivial stabilizer group and set of measurements");
    }
}

}  // namespace checkpicker
