/*
 * Numbers each wire densely: inputs take 0 to n-1, then each gate's operand wires follow in
 * circuit order. gate_offsets_ is a running sum of arities, so index_of adds a position to an
 * offset, wire_at inverts that by binary search, and contains tests the same bounds without
 * throwing.
 */
#include "checkpicker/circuit/wire_index.h"

#include <algorithm>

#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

WireIndex::WireIndex(const CliffordCircuit &circuit) : nqubits_(circuit.nqubits) {
    gate_offsets_.reserve(circuit.gates.size() + 1);
    uint64_t next = nqubits_;
    for (const CliffordGate &gate : circuit.gates) {
        gate_offsets_.push_back(next);
        next = checked_add(next, gate.arity(), "wires to number");
    }
    // For two qubits and gates H, CNOT the offsets are 2, 3, 5.
    gate_offsets_.push_back(next);
}

bool WireIndex::contains(const Wire &wire) const {
    if (wire.is_input()) {
        return wire.input_qubit() < nqubits_;
    }
    return wire.gate() + 1 < gate_offsets_.size() &&
           wire.position() < gate_offsets_[wire.gate() + 1] - gate_offsets_[wire.gate()];
}

uint64_t WireIndex::index_of(const Wire &wire) const {
    if (wire.is_input()) {
        check_index(wire.input_qubit(), nqubits_);
        return wire.input_qubit();
    }
    const uint64_t first = first_after_gate(wire.gate());
    // Reading entry gate + 1 stays in range because first_after_gate has already checked the gate.
    check_index(wire.position(), gate_offsets_[wire.gate() + 1] - first);
    return first + wire.position();
}

Wire WireIndex::wire_at(uint64_t index) const {
    check_index(index, size());
    if (index < nqubits_) {
        return Wire::input(index);
    }
    // The last gate whose first wire is not after `index`.
    const auto after = std::upper_bound(gate_offsets_.begin(), gate_offsets_.end() - 1, index);
    // For offsets 2, 3, 5, 6, 8 and index 4, upper_bound stops at 5, giving gate 1 and position 4
    // - 3 = 1.
    const uint64_t gate = static_cast<uint64_t>(after - gate_offsets_.begin()) - 1;
    return Wire::after_gate(gate, index - gate_offsets_[gate]);
}

uint64_t WireIndex::first_after_gate(uint64_t gate) const {
    check_index(gate, gate_offsets_.size() - 1);
    return gate_offsets_[gate];
}

}  // namespace checkpicker
