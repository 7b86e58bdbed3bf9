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
    // Checks and measured Zs stand at the circuit's output, stabilizers at its input. Operators are
    // read as PauliSet::from_columns reads them.
    UndetectedRate(const CliffordCircuit &circuit, const std::vector<BitVector> &checks,
                   const std::vector<BitVector> &stabilizers, const std::vector<BitVector> &measured);

    // The sum of the rates. The gates are cut into ranges that depend on the circuit alone, swept
    // by the workers side by side; their sums are added in range order, so the result does not
    // depend on the number of workers.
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
