// Moving Pauli operators through a circuit in the Heisenberg picture: letters on wires back to the
// circuit input, and the letters an operator carries on every wire (its cumulant).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/circuit/wire.h"
#include "checkpicker/circuit/wire_index.h"
#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/pauli/sparse_pauli.h"
#include "checkpicker/pauli/wire_masks.h"

namespace checkpicker {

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
