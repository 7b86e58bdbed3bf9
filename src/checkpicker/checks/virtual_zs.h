// Virtual Zs: the measured qubits whose final Z outcomes a check's ancilla outcome must be combined
// with, so that the combination is fixed without errors.
#pragma once

#include <cstdint>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"

namespace checkpicker {

// The qubits, ascending, on which Z on `ancilla` at the input of `trial` (a circuit with the check's
// gadget inserted) ends as Z at the output. An X component anywhere but on the ancilla is a fatal error.
std::vector<uint64_t> virtual_zs_of(const CliffordCircuit &trial, uint64_t ancilla);

}  // namespace checkpicker
