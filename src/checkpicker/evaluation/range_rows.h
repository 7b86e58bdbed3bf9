// The observables' rows on the operands of the gates of one range that a judge reads, as they stand
// right after each gate, recorded by the worker that carries the observables past the range: another
// worker judges the range from them without carrying anything.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/pauli/pauli_set.h"

namespace checkpicker {

class RangeRows {
   public:
    // Carries `set`, which stands right after gate end - 1, back past gates [begin, end) to right
    // before gate begin, recording the rows of every two-qubit gate and of the one-qubit gates listed
    // (ascending) in `one_qubit_gates_read`. The buffers are reused from one range to the next.
    void record(PauliSet &set, const std::vector<CliffordGate> &gates, uint64_t begin, uint64_t end,
                std::span<const uint64_t> one_qubit_gates_read);

    uint64_t begin() const { return begin_; }
    uint64_t end() const { return end_; }
    // The recorded gates, from the last back to the first: entry e is gate gate(e).
    uint64_t size() const { return size_; }
    uint64_t gate(uint64_t e) const { return gates_[e]; }
    // Operand k's rows at entry e; a one-qubit gate's second operand is its first.
    const uint64_t *x(uint64_t e, uint64_t k) const { return row(e, 2 * k); }
    const uint64_t *z(uint64_t e, uint64_t k) const { return row(e, 2 * k + 1); }

   private:
    // X and Z of operand 0, then of operand 1: four rows per entry.
    static constexpr uint64_t rows_per_entry = 4;
    const uint64_t *row(uint64_t e, uint64_t r) const {
        return words_.data() + (e * rows_per_entry + r) * words_per_row_;
    }

    uint64_t begin_ = 0;
    uint64_t end_ = 0;
    uint64_t size_ = 0;
    uint64_t words_per_row_ = 0;
    std::vector<uint64_t> gates_;
    std::vector<uint64_t> words_;
};

}  // namespace checkpicker
