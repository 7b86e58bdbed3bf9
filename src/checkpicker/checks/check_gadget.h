// Inserting a check's measurement gadget into a circuit, and fixing the phase of what it measures.
#pragma once

#include <cstdint>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

// Measures `check` through `ancilla`, a qubit of the circuit that no gate touches yet: H on the
// ancilla first, for every letter a Pauli controlled by the ancilla right after the gate where its
// wire begins, and H on the ancilla last. The qubit count does not grow.
CliffordCircuit add_check_no_allocate(const CliffordCircuit &circuit, const SparsePauli &check, uint64_t ancilla);

// Makes the measured observable (Z on the ancilla times Z on every virtual Z) come out +1 without
// errors: carries it back to the input and inserts S, Sd or S S after the ancilla's first H.
void fix_check_phase(CliffordCircuit &circuit, uint64_t ancilla, const std::vector<uint64_t> &vzs);

}  // namespace checkpicker
