/*
 * Converts gates and circuits between their typed form and the list form of names and qubit lists,
 * and builds inverse circuits. Parsing matches names exactly against a fixed table, takes operands
 * from the front of each qubit list and grows the qubit count from every listed index. Printing
 * writes one canonical name per kind and only the operands the gate uses.
 */
#include "checkpicker/circuit/clifford_circuit.h"

#include <algorithm>
#include <limits>

#include "checkpicker/util/errors.h"

namespace checkpicker {

const char *gate_name(GateKind kind) {
    switch (kind) {
        case GateKind::CNOT: return "CNOT";
        case GateKind::CZ: return "CZ";
        case GateKind::H: return "H";
        case GateKind::S: return "S";
        case GateKind::Sd: return "Sd";
        case GateKind::SqrtX: return "SqrtX";
        case GateKind::SqrtXd: return "SqrtXd";
    }
    // Reached only for a value outside the seven enumerators, such as a cast from an out-of-range
    // number; the call never returns.
    throw_invalid_gate_kind(kind);
}

void throw_invalid_gate_kind(GateKind kind) {
    throw FatalError("invalid gate kind " + std::to_string(static_cast<int>(kind)));
}

CliffordGate CliffordGate::from_vec(std::string_view name, const std::vector<uint64_t> &qubits) {
    // Both "CX" and "CNOT" read as CNOT. Comparison is exact, so a different case or a trailing
    // space is refused.
    static constexpr std::pair<std::string_view, GateKind> names[] = {
        {"S", GateKind::S},   {"H", GateKind::H},       {"Sd", GateKind::Sd},       {"CX", GateKind::CNOT},
        {"CZ", GateKind::CZ}, {"CNOT", GateKind::CNOT}, {"SqrtX", GateKind::SqrtX}, {"SqrtXd", GateKind::SqrtXd},
    };
    for (const auto &[candidate, kind] : names) {
        if (candidate == name) {
            // at() bounds-checks the list, so an empty list, or a two-qubit name given one qubit,
            // fails here. second stays 0 for one-qubit kinds.
            CliffordGate gate{kind, at(qubits, 0), 0};
            if (gate.is_two_qubit()) {
                gate.second = at(qubits, 1);
            }
            return gate;
        }
    }
    throw FatalError("Unknown gate " + std::string(name));
}

GateEntry CliffordGate::to_vec(const CliffordGate &gate) {
    std::vector<uint64_t> qubits{gate.first};
    if (gate.is_two_qubit()) {
        qubits.push_back(gate.second);
    }
    return {gate_name(gate.kind), std::move(qubits)};
}

CliffordCircuit CliffordCircuit::from_vec(const CircuitList &list) {
    CliffordCircuit circuit;
    circuit.gates.reserve(list.size());
    for (const auto &[name, qubits] : list) {
        circuit.gates.push_back(CliffordGate::from_vec(name, qubits));
        for (uint64_t qubit : qubits) {
            // A qubit count one past the largest index must itself be representable.
            if (qubit == std::numeric_limits<uint64_t>::max()) {
                throw FatalError("Qubit index " + std::to_string(qubit) + " is too large");
            }
            // Every listed qubit counts, used or not: {"H", {0, 7}} gives nqubits 8 although H
            // acts only on qubit 0.
            circuit.nqubits = std::max(circuit.nqubits, qubit + 1);
        }
    }
    return circuit;
}

CircuitList CliffordCircuit::to_vec() const {
    CircuitList list;
    list.reserve(gates.size());
    for (const CliffordGate &gate : gates) {
        list.push_back(CliffordGate::to_vec(gate));
    }
    return list;
}

CliffordCircuit CliffordCircuit::dagger(const CliffordCircuit &circuit) {
    CliffordCircuit result{circuit.nqubits, {}};
    result.gates.reserve(circuit.gates.size());
    // Walking backwards puts the last gate first. S and Sd swap, as do SqrtX and SqrtXd, while
    // CNOT, CZ and H are kept as they are.
    for (auto gate = circuit.gates.rbegin(); gate != circuit.gates.rend(); ++gate) {
        result.gates.push_back(gate->inverse());
    }
    return result;
}

}  // namespace checkpicker
