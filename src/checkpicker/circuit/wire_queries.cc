/*
 * Answers questions about wires straight from the circuit, scanning its gates rather than building
 * a WireIndex. A qubit's wires in get_all_wires are cut only by two-qubit gates, while
 * get_last_wire and get_last_wires take the last gate of any arity.
 */
#include "checkpicker/circuit/wire_queries.h"

namespace checkpicker {

bool is_wire_of(const CliffordCircuit &circuit, const Wire &wire) {
    if (wire.is_input()) {
        return wire.input_qubit() < circuit.nqubits;
    }
    // These are the same bounds as WireIndex::contains, read from the gates directly.
    return wire.gate() < circuit.gates.size() && wire.position() < circuit.gates[wire.gate()].arity();
}

namespace {

// The position of the first operand equal to q.
uint64_t position_of(const CliffordGate &gate, uint64_t q) { return gate.first == q ? 0 : 1; }

}  // namespace

std::vector<Wire> get_wires(const CliffordGate &gate, uint64_t g) {
    std::vector<Wire> wires;
    for (uint64_t k = 0; k < gate.arity(); ++k) {
        wires.push_back(Wire::after_gate(g, k));
    }
    return wires;
}

std::vector<Wire> get_all_wires(const CliffordCircuit &circuit, uint64_t q) {
    std::vector<Wire> wires{Wire::input(q)};
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        const CliffordGate &gate = circuit.gates[g];
        // One-qubit gates leave the qubit on the same wire here, and q is not checked against
        // nqubits.
        if (gate.is_two_qubit() && gate.acts_on(q)) {
            wires.push_back(Wire::after_gate(g, position_of(gate, q)));
        }
    }
    return wires;
}

Wire get_last_wire(const CliffordCircuit &circuit, uint64_t q) {
    // Scans backward so the first gate found on q is its last; counting down from the size avoids
    // unsigned wrap at zero.
    for (uint64_t after = circuit.gates.size(); after > 0; --after) {
        const uint64_t g = after - 1;
        if (circuit.gates[g].acts_on(q)) {
            return Wire::after_gate(g, position_of(circuit.gates[g], q));
        }
    }
    return Wire::input(q);
}

std::vector<Wire> get_last_wires(const CliffordCircuit &circuit) {
    std::vector<Wire> wires;
    wires.reserve(circuit.nqubits);
    for (uint64_t q = 0; q < circuit.nqubits; ++q) {
        wires.push_back(Wire::input(q));
    }
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        const CliffordGate &gate = circuit.gates[g];
        // The second operand first, so that a gate naming its qubit twice leaves position 0.
        for (uint64_t k = gate.arity(); k > 0; --k) {
            if (gate.qubit_at(k - 1) < circuit.nqubits) {
                // Later gates overwrite earlier ones, and operands past nqubits are skipped
                // instead of indexing out of range.
                wires[gate.qubit_at(k - 1)] = Wire::after_gate(g, k - 1);
            }
        }
    }
    return wires;
}

}  // namespace checkpicker
