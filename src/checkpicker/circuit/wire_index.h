// A dense numbering of the wires of a circuit, for tables indexed by wire in hot loops.
#pragma once

#include <cstdint>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/circuit/wire.h"

namespace checkpicker {

// Numbers the input wires of qubits 0..n-1 first, then the wires after each gate in circuit order,
// one per operand (k = 0, then k = 1 for a two-qubit gate). Wires after one-qubit gates are numbered
// too. A wire at a position the gate does not have (position 1 of a one-qubit gate) is not numbered.
class WireIndex {
   public:
    explicit WireIndex(const CliffordCircuit &circuit);

    uint64_t size() const { return gate_offsets_.back(); }
    bool contains(const Wire &wire) const;
    // The number of a wire; a wire that is not numbered stops with the index error.
    uint64_t index_of(const Wire &wire) const;
    Wire wire_at(uint64_t index) const;
    // The number of the wire after gate g at position 0; the wire at position 1 follows it.
    uint64_t first_after_gate(uint64_t gate) const;

   private:
    uint64_t nqubits_;
    // Entry g is the number of the wire after gate g at position 0; the last entry is the size.
    std::vector<uint64_t> gate_offsets_;
};

}  // namespace checkpicker
