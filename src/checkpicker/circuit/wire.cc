/*
 * Finds the qubit a wire lies on: an input wire stores it, and a later wire reads it from its
 * gate's operand.
 */
#include "checkpicker/circuit/wire.h"

#include "checkpicker/util/errors.h"

namespace checkpicker {

uint64_t qubit_of_wire(const CliffordCircuit &circuit, const Wire &wire) {
    if (wire.is_input()) {
        return wire.input_qubit();
    }
    return at(circuit.gates, wire.gate()).qubit_at(wire.position());
}

}  // namespace checkpicker
