// Small questions about a circuit's gates and wires.
#pragma once

#include <cstdint>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/circuit/wire.h"

namespace checkpicker {

// Whether the wire is one of the circuit's: the input wire of one of its qubits, or the wire after one
// of its gates at one of that gate's operands.
bool is_wire_of(const CliffordCircuit &circuit, const Wire &wire);

// The wires that start at gate number g: one per operand.
std::vector<Wire> get_wires(const CliffordGate &gate, uint64_t g);

// The input wire of q, then the wire after every two-qubit gate on q, in circuit order.
std::vector<Wire> get_all_wires(const CliffordCircuit &circuit, uint64_t q);

// The wire after the last gate of any kind on q, or q's input wire when no gate touches it.
Wire get_last_wire(const CliffordCircuit &circuit, uint64_t q);
// get_last_wire of every qubit, in one pass over the gates.
std::vector<Wire> get_last_wires(const CliffordCircuit &circuit);

}  // namespace checkpicker
