// The group of admissible checks on a support, and the checks that its coordinate vectors select.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "checkpicker/checks/stabilizer_group.h"
#include "checkpicker/checks/support.h"
#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/circuit/wire.h"
#include "checkpicker/f2/null_space.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

// A check: letters on wires, measured through one ancilla, and its virtual Zs: the measured qubits
// whose final Z outcomes are combined with the ancilla's outcome.
struct Check {
    SparsePauli pauli;
    std::vector<uint64_t> measured;

    friend bool operator==(const Check &, const Check &) = default;
};

// The checks on a support whose outcome is fixed without errors: products of support labels and
// final Z measurements whose operator at the circuit input is the identity, or an element of the
// stabilizer group when it has rows (signs ignored). Coordinate vectors select generators.
//
// A generator is kept as a null-space basis vector over the rows (labels, then measured qubits): one
// row of its own and bits over the pivot rows, so the group takes O(labels · rank) bits. It becomes a
// `Check` only when asked for.
class CheckGroup {
   public:
    // Generators in the order of the null-space basis of the labels' input operators (then the
    // measured rows), which gives every coordinate vector its meaning. A support without any
    // label or measured qubit gives the empty group.
    static CheckGroup create(const CliffordCircuit &circuit, const std::vector<Wire> &wires,
                             const std::vector<PauliLetter> &letters, const std::vector<uint64_t> &measured_qubits,
                             const StabilizerGroup &stabilizer_group);

    uint64_t dimension() const { return basis_.size(); }

    // Generator i: the letters of its labels multiplied wire by wire, and its measured qubits, both
    // in row order. An index at or past the dimension is an index error.
    Check generator(uint64_t i) const;

    // The product of the generators whose coordinate is set: letters multiplied wire by wire, measured
    // parts combined as a symmetric difference (a qubit met again is removed at its first occurrence,
    // a new one appended). Coordinates past the vector's end count as unset; a set coordinate at or
    // past the dimension is an index error.
    Check get_check(const std::vector<bool> &coordinates) const;

   private:
    CheckGroup(std::vector<Label> labels, std::vector<uint64_t> measured_qubits, NullSpaceBasis basis)
        : labels_(std::move(labels)), measured_qubits_(std::move(measured_qubits)), basis_(std::move(basis)) {}

    std::vector<Label> labels_;
    std::vector<uint64_t> measured_qubits_;
    // Over the rows: label j is row j, measured qubit m is row labels + m.
    NullSpaceBasis basis_;
};

}  // namespace checkpicker
