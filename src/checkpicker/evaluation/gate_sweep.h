// The checks and logical observables of a circuit carried back from its output gate by gate, all
// at once as the columns of one Pauli set, so that the letters every observable has on a gate's
// output wires are the rows of the gate's qubits when the sweep gets there: nothing is recorded per
// wire. The gates are cut into ranges fixed by the circuit: one worker carries the observables
// through all of them, and another judges some of them from rows the first records on its way.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/evaluation/range_rows.h"
#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/pauli/pauli_set.h"

namespace checkpicker {

// Refers to the circuit, which must outlive it.
class GateSweep {
   public:
    // Checks stand at the circuit's output and stabilizers at its input, read as
    // PauliSet::from_columns reads operators; the measured qubits carry a Z each at the output.
    GateSweep(const CliffordCircuit &circuit, const std::vector<BitVector> &checks,
              const std::vector<BitVector> &stabilizers, const std::vector<uint64_t> &measured_qubits);

    // The columns: the checks, then the stabilizers carried to the output, then the measured Zs; a
    // row has words() words. The checks come first, so only the first check_words() words hold
    // check bits, and past them every used bit is a logical observable's.
    uint64_t words() const { return at_output_.words_per_row(); }
    uint64_t check_words() const { return check_words_; }
    const std::vector<uint64_t> &check_bits() const { return check_bits_; }
    const std::vector<uint64_t> &logical_bits() const { return logical_bits_; }
    // The logical observables on input wires: the measured Zs only, as the stabilizers are given there
    // and hold no letter on them.
    const std::vector<uint64_t> &input_logical_bits() const { return input_logical_bits_; }

    const CliffordGate &gate(uint64_t g) const { return circuit_->gates[g]; }
    size_t range_count() const { return nranges_; }
    // The first gate of range r; range r ends where range r + 1 begins (r + 1 = range_count(): the
    // circuit's end).
    uint64_t range_begin(size_t r) const { return circuit_->gates.size() * r / nranges_; }

    // One range's gates from its last back to its first, with the observables' rows as they stand
    // right after the current gate: those of every qubit while the observables are carried along; in a
    // range recorded for another worker, only the gates recorded and their operands' rows.
    class Cursor {
       public:
        // Moves to the gate before, carrying the observables back past the gate it leaves; false once
        // past the range's first gate, where the rows are those before it (the circuit's input for
        // range 0, which is never recorded), and on every call after that.
        bool next();
        uint64_t gate() const { return gate_; }
        const uint64_t *x(uint64_t qubit) const {
            return recorded_ ? recorded_->x(entry_ - 1, operand(qubit)) : set_->x_row(qubit).data();
        }
        const uint64_t *z(uint64_t qubit) const {
            return recorded_ ? recorded_->z(entry_ - 1, operand(qubit)) : set_->z_row(qubit).data();
        }

       private:
        friend class GateSweep;
        Cursor(PauliSet &set, const std::vector<CliffordGate> &gates, uint64_t begin, uint64_t end)
            : set_(&set), gates_(&gates), begin_(begin), gate_(end) {}
        Cursor(const RangeRows &recorded, const std::vector<CliffordGate> &gates)
            : recorded_(&recorded), gates_(&gates), begin_(recorded.begin()), gate_(recorded.end()) {}
        uint64_t operand(uint64_t qubit) const { return qubit == (*gates_)[gate_].first ? 0 : 1; }

        // Exactly one of the two: the observables carried along, or the rows recorded.
        PauliSet *set_ = nullptr;
        const RangeRows *recorded_ = nullptr;
        const std::vector<CliffordGate> *gates_;
        uint64_t begin_;
        uint64_t gate_;
        // Whether the cursor stands at gate_, which the next move carries the observables past.
        bool at_gate_ = false;
        // Recorded: the entries passed, the current one last.
        uint64_t entry_ = 0;
    };

    // Runs body(r, cursor) once for every range r, on up to two workers: one carries the observables
    // from the output down to the input and judges ranges itself while no other worker is free; the
    // other judges ranges from the rows the first records for it. The body reads the rows of every
    // two-qubit gate and of the one-qubit gates listed (ascending) in `one_qubit_gates_read` only, and
    // may stop before the range's first gate.
    void sweep(std::span<const uint64_t> one_qubit_gates_read,
               const std::function<void(size_t range, Cursor &cursor)> &body) const;

   private:
    const CliffordCircuit *circuit_;
    PauliSet at_output_;
    uint64_t check_words_;
    std::vector<uint64_t> check_bits_;
    std::vector<uint64_t> logical_bits_;
    std::vector<uint64_t> input_logical_bits_;
    size_t nranges_;
};

}  // namespace checkpicker
