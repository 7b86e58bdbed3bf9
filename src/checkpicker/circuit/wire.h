// Wires: the pieces of a qubit's timeline, cut by the two-qubit gates on it.
#pragma once

#include <cstdint>
#include <functional>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/util/hash.h"

namespace checkpicker {

// The input wire of a qubit, or the wire after gate `gate` at operand position `position`.
class Wire {
   public:
    static Wire input(uint64_t qubit) { return Wire(true, 0, qubit); }
    static Wire after_gate(uint64_t gate, uint64_t position) { return Wire(false, gate, position); }

    bool is_input() const { return is_input_; }
    // For an input wire: its qubit.
    uint64_t input_qubit() const { return index_; }
    // For a wire after a gate: the gate's number and the operand position.
    uint64_t gate() const { return gate_; }
    uint64_t position() const { return index_; }
    // -1 for an input wire, the gate number otherwise.
    int64_t time() const { return is_input_ ? -1 : static_cast<int64_t>(gate_); }

    friend bool operator==(const Wire &, const Wire &) = default;

   private:
    Wire(bool is_input, uint64_t gate, uint64_t index) : is_input_(is_input), gate_(gate), index_(index) {}

    bool is_input_;
    uint64_t gate_;
    uint64_t index_;
};

// The qubit a wire lies on; the gate of a non-input wire must exist in the circuit.
uint64_t qubit_of_wire(const CliffordCircuit &circuit, const Wire &wire);

}  // namespace checkpicker

template <>
struct std::hash<checkpicker::Wire> {
    size_t operator()(const checkpicker::Wire &wire) const {
        const uint64_t gate = wire.is_input() ? ~uint64_t{0} : wire.gate();
        return checkpicker::hash_mix(gate, wire.position());
    }
};
