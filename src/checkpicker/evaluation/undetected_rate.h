// The total rate of the generators that flip a logical observable and no check, from one backward
// sweep that holds every observable at once and judges each gate's generators on the spot: nothing
// is recorded per wire or per generator.
#pragma once

#include <cstdint>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/evaluation/gate_noise.h"
#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/pauli/pauli_set.h"

namespace checkpicker {

// Refers to the circuit, which must outlive it.
class UndetectedRate {
   public:
    // Checks stand at the circuit's output and stabilizers at its input, read as
    // PauliSet::from_columns reads operators; the measured qubits carry a Z each at the output.
    UndetectedRate(const CliffordCircuit &circuit, const std::vector<BitVector> &checks,
                   const std::vector<BitVector> &stabilizers, const std::vector<uint64_t> &measured_qubits);

    // The sum of the rates. The gates are cut into ranges that depend on the circuit alone, swept
    // by the workers side by side; their sums are added in range order, so the result does not
    // depend on the number of workers. Where a model puts every letter pair on every two-qubit gate
    // at one rate, the pairs are counted and the count times the rate is added once.
    double sum(const GateNoise &noise) const;

   private:
    const CliffordCircuit *circuit_;
    // Columns: the checks, then the stabilizers carried to the output, then the measured Zs.
    PauliSet at_output_;
    // The words that hold check bits (the checks come first), and the masks of both kinds.
    uint64_t check_words_;
    std::vector<uint64_t> check_bits_;
    std::vector<uint64_t> logical_bits_;
    // The stabilizers hold no letter on input wires: only the measured Zs count there.
    std::vector<uint64_t> input_logical_bits_;
};

}  // namespace checkpicker
