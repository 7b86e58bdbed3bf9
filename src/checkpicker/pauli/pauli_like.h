// The gate conjugations a collection of signed Pauli operators offers, and the ways of pushing such
// a collection through a whole circuit. A concept rather than a base class, so that gate updates in
// hot loops are direct calls.
#pragma once

#include <concepts>
#include <cstdint>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/util/cancellation.h"

namespace checkpicker {

// Every operation replaces each operator P by U P U†: an operator standing just before the gate
// becomes the equivalent operator just after it.
template <class T>
concept PauliLike = requires(T &paulis, uint64_t qubit, const CliffordGate &gate) {
    paulis.h(qubit);
    paulis.s(qubit);
    paulis.sd(qubit);
    paulis.sqrt_x(qubit);
    paulis.sqrt_xd(qubit);
    paulis.cnot(qubit, qubit);
    paulis.conjugate_with_gate(gate);
};

// U† P U: moves operators from just after the gate to just before it.
template <PauliLike P>
void conjugate_with_inverse(P &paulis, const CliffordGate &gate) {
    paulis.conjugate_with_gate(gate.inverse());
}

// Moves operators from the circuit's input to its output.
template <PauliLike P>
void conjugate_with_circuit(P &paulis, const CliffordCircuit &circuit) {
    for (const CliffordGate &gate : circuit.gates) {
        poll_cancellation();
        paulis.conjugate_with_gate(gate);
    }
}

// Moves operators from the circuit's output back to its input: the inverse of every gate, last gate first.
template <PauliLike P>
void conjugate_with_circuit_inverse(P &paulis, const CliffordCircuit &circuit) {
    for (auto gate = circuit.gates.rbegin(); gate != circuit.gates.rend(); ++gate) {
        poll_cancellation();
        conjugate_with_inverse(paulis, *gate);
    }
}

}  // namespace checkpicker
