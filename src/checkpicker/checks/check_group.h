// The group of admissible checks on a support, and the checks that its coordinate vectors select.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "checkpicker/checks/stabilizer_group.h"
#include "checkpicker/checks/support.h"
#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/circuit/wire.h"
#include "checkpicker/f2/linear_algebra.h"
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
class CheckGroup {
   public:
    // Generators in the order of the null-space basis of the labels' input operators (then the
    // measured rows), which gives every coordinate vector its meaning. A support without any
    // label or measured qubit gives the empty group.
    static CheckGroup create(const CliffordCircuit &circuit, const std::vector<Wire> &wires,
                             const std::vector<PauliLetter> &letters, const std::vector<uint64_t> &measured_qubits,
                             const StabilizerGroup &stabilizer_group);

    uint64_t dimension() const { return generators_.size(); }
    const std::vector<Check> &generators() const { return generators_; }

    // The product of the generators whose coordinate is set: letters multiplied wire by wire, measured
    // parts combined as a symmetric difference (a qubit met again is removed at its first occurrence,
    // a new one appended). Coordinates past the vector's end count as unset; a set coordinate at or
    // past the dimension is an index error.
    Check get_check(const std::vector<bool> &coordinates) const;

   private:
    explicit CheckGroup(std::vector<Check> generators) : generators_(std::move(generators)) {}

    std::vector<Check> generators_;
};

}  // namespace checkpicker
