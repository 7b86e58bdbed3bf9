// A support: the wires a check may act on and the letters allowed there, and what its checks may be
// combined with at the end of the circuit (the final Z measurements) or at its start (the stabilizers).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "checkpicker/checks/stabilizer_group.h"
#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/circuit/wire.h"
#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

// A letter allowed on a wire of the support.
using Label = std::pair<Wire, PauliLetter>;

// Every (wire, letter) pair, wire-major: label i·P + j is (wires[i], letters[j]), repeats included.
std::vector<Label> support_labels(const std::vector<Wire> &wires, const std::vector<PauliLetter> &letters);

// The final Z of every measured qubit moved back to the circuit input, in bit-vector form (signs dropped).
BitMatrix back_propagate_measurements(const CliffordCircuit &circuit, const std::vector<uint64_t> &measured_qubits);

// The input state is known either through its stabilizers or through final Z measurements, never both.
void require_stabilizers_or_measurements(const StabilizerGroup &stabilizer_group,
                                         const std::vector<uint64_t> &measured_qubits);

}  // namespace checkpicker
