// One operator's letters carried forward through gates, a byte per qubit (bit 0 its X, bit 1 its Z)
// and a table of every gate kind's action on its operands' letters: a few loads and stores per gate
// and no branch, where a Pauli set's kernels branch on the kind and the arity. Signs are not kept.
// For sweeps of a single operator through a whole circuit (a check's virtual Zs).
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"

namespace checkpicker {

class LetterSweep {
   public:
    // The identity on `nqubits` qubits.
    explicit LetterSweep(uint64_t nqubits) : letters_(nqubits, 0) {}

    void set(uint64_t qubit, bool x, bool z);
    // (X, Z) of the letter on `qubit`.
    std::pair<bool, bool> get(uint64_t qubit) const;

    // Conjugates the operator by each gate in turn; a gate on a qubit past the last is an index error.
    void conjugate_with(std::span<const CliffordGate> gates);

   private:
    std::vector<uint8_t> letters_;
};

}  // namespace checkpicker
