// One stage of check insertion: the circuit with its committed checks and what is known about it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/structures/clifford_circuit.h"
#include "src/check_decoder.h"
#include "src/check_evaluator.h"
#include "src/check_group.h"
#include "src/stabilizer_group.h"

namespace checkpicker {

using QubitList = std::vector<uint64_t>;

struct CheckPicker {
    CliffordCircuit circuit;
    // Qubits whose final Z measurements are available (measurement mode).
    QubitList measured_qubits;
    // Known generators of the input state (stabilizer mode); never non-empty with measured_qubits.
    StabilizerGroup stabilizer_group;
    // The ancilla of every committed check, in commit order.
    QubitList check_qubits;
    // The virtual Zs of every committed check, paired with check_qubits by position.
    std::vector<QubitList> virtual_zs;
    std::optional<CheckEvaluator> evaluator;
    std::optional<CheckGroup> check_group;
    std::optional<CheckDecoder> decoder;

    // Construction from the Python arguments; absent lists are empty, an absent nqubits keeps the
    // circuit's own count and a given one replaces it.
    static CheckPicker create(const CircuitList &circuit, std::optional<uint64_t> nqubits,
                              std::optional<QubitList> measured_qubits,
                              std::optional<std::vector<std::string>> stabilizer_group,
                              std::optional<QubitList> check_qubits,
                              std::optional<std::vector<QubitList>> virtual_zs);
};

}  // namespace checkpicker
