// The operator a check measures: Z on its ancilla times Z on each of its virtual Zs (the measured
// qubits whose final Z outcomes are combined with the ancilla's).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/pauli/pauli_set.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

// One list of qubits per check.
using QubitLists = std::vector<std::vector<uint64_t>>;

// Z on `ancilla` and on every qubit of `virtual_zs` (a qubit named twice is still Z), as a set of one
// operator with sign + on n qubits. Qubits at or past n are index errors.
PauliSet check_observable(uint64_t nqubits, uint64_t ancilla, const std::vector<uint64_t> &virtual_zs);

// The operator each committed check measures, in bit-vector form. Virtual-Z lists pair with ancillas
// by position; a check without a list has no virtual Z and lists beyond the last ancilla are ignored.
std::vector<BitVector> check_operators(uint64_t nqubits, const std::vector<uint64_t> &ancillas,
                                       const std::optional<QubitLists> &virtual_zs);

// The backward cumulants of the committed checks: their operators standing at the circuit output.
std::vector<SparsePauli> get_check_cumulants(const CliffordCircuit &circuit, const std::vector<uint64_t> &ancillas,
                                             const std::optional<QubitLists> &virtual_zs);

}  // namespace checkpicker
