// Moving Pauli operators through a circuit in the Heisenberg picture: letters on wires back to the
// circuit input, and the letters an operator carries on every wire (its cumulant).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/pauli/sparse_pauli.h"
#include "checkpicker/circuit/wire.h"
#include "checkpicker/circuit/wire_index.h"

namespace checkpicker {

// The letters of m operators on every numbered wire of a circuit, as bit masks over the operators:
// bit j of x(w) and z(w) are the X and Z bits of operator j on wire w (numbered by `wires`).
class WireMasks {
   public:
    const WireIndex &wires() const { return wires_; }
    uint64_t noperators() const { return noperators_; }
    uint64_t words_per_wire() const { return words_per_wire_; }
    std::span<const uint64_t> x(uint64_t wire) const;
    std::span<const uint64_t> z(uint64_t wire) const;
    PauliLetter letter(uint64_t wire, uint64_t op) const;

   private:
    friend class PauliPropagator;
    WireMasks(WireIndex wires, uint64_t noperators);
    // Stores the rows of the wire's qubit, W words each.
    void record(uint64_t wire, std::span<const uint64_t> x_row, std::span<const uint64_t> z_row);

    WireIndex wires_;
    uint64_t noperators_;
    uint64_t words_per_wire_;
    // For wire w: its X words at offset 2w·W, its Z words right after.
    std::vector<uint64_t> words_;
};

// One list of qubits per check.
using QubitLists = std::vector<std::vector<uint64_t>>;

// Reads one circuit, which must outlive it; changes nothing. Operators are unsigned: the signs that
// conjugation produces are dropped. Operators in bit-vector form hold 2n booleans, X bits first.
class PauliPropagator {
   public:
    explicit PauliPropagator(const CliffordCircuit &circuit) : circuit_(&circuit) {}

    // For wire i and letter j, the operator at the circuit input equivalent to letter j placed on
    // wire i, at entry i·L + j. Letters other than X, Y, Z give the identity.
    std::vector<BitVector> propagate_paulis_from_wires(const std::vector<Wire> &wires,
                                                       const std::vector<PauliLetter> &letters) const;

    // The cumulant of every operator: its letter on the input wires and on the wires after two-qubit
    // gates. Operators stand at the circuit output when `backward` is set (input wires recorded),
    // at its input otherwise (input wires not recorded).
    std::vector<SparsePauli> get_cumulants_from_paulis(const std::vector<BitVector> &paulis, bool backward) const;

    // The backward cumulants of the committed checks.
    std::vector<SparsePauli> get_check_cumulants(const std::vector<uint64_t> &ancillas,
                                                 const std::optional<QubitLists> &virtual_zs) const;

    // The operator each committed check measures: Z on its ancilla and on its virtual Zs. Virtual-Z
    // lists pair with ancillas by position; a check without a list has no virtual Z and lists beyond
    // the last ancilla are ignored.
    std::vector<BitVector> check_operators(const std::vector<uint64_t> &ancillas,
                                           const std::optional<QubitLists> &virtual_zs) const;

    // The same letters as get_cumulants_from_paulis, as masks over all operators on every numbered
    // wire, with the wires after one-qubit gates recorded as well. Wires the cumulants leave out
    // (input wires going forward) hold no letter.
    WireMasks get_wire_masks(const std::vector<BitVector> &paulis, bool backward) const;

   private:
    template <class Record>
    void propagate_and_record(const std::vector<BitVector> &paulis, bool backward, bool after_one_qubit_gates,
                              Record &&record) const;

    const CliffordCircuit *circuit_;
};

}  // namespace checkpicker
