/*
 * Turns the Python-side arguments into a CheckPicker: the circuit list becomes a CliffordCircuit,
 * each stabilizer string becomes a Pauli row, and absent lists become empty; the evaluator, check
 * group and decoder stay unset.
 */
#include "src/check_picker.h"

#include <utility>

#include "core/errors.h"
#include "src/pauli.h"

namespace checkpicker {

CheckPicker CheckPicker::create(const CircuitList &circuit, std::optional<uint64_t> nqubits,
                                std::optional<QubitList> measured_qubits,
                                std::optional<std::vector<std::string>> stabilizer_group,
                                std::optional<QubitList> check_qubits,
                                std::optional<std::vector<QubitList>> virtual_zs) {
    CheckPicker picker;
    picker.circuit = CliffordCircuit::from_vec(circuit);
    // Applied before parsing, so the stabilizer strings are read at the final qubit count.
    if (nqubits) {
        picker.circuit.nqubits = *nqubits;
    }
    BitMatrix generators;
    for (const std::string &text : stabilizer_group.value_or(std::vector<std::string>{})) {
        generators.push_back(string_to_pauli(text, picker.circuit.nqubits));
    }
    picker.stabilizer_group = StabilizerGroup(std::move(generators));
    picker.measured_qubits = std::move(measured_qubits).value_or(QubitList{});
    picker.check_qubits = std::move(check_qubits).value_or(QubitList{});
    picker.virtual_zs = std::move(virtual_zs).value_or(std::vector<QubitList>{});
    // Tested on the stored values, so an empty list given explicitly counts as absent and the pair
    // is refused only when both hold entries.
    if (!picker.measured_qubits.empty() && !picker.stabilizer_group.empty()) {
        throw FatalError("Cannot have both non trivial stabilizer group and set of measurements");
    }
    return picker;
}

}  // namespace checkpicker
