// The rotations a circuit's Clifford skeleton leaves out, and the linear conditions under which a
// check on the skeleton stays deterministic once they are put back.
//
// A rotation exp(-i a/2 P) about a Pauli axis P leaves a check's outcome alone exactly when the
// part of the check that has to pass it commutes with P. Moved to the circuit input, that is an
// even symplectic product of P's image with the sum of that part's label rows: one linear condition
// on the labels per rotation, which fits the check space as an extra column of its matrix.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "checkpicker/checks/check_decoder.h"
#include "checkpicker/checks/support.h"
#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

struct PauliRotation {
    // The rotation acts right before this gate; the gate count means after every gate.
    uint64_t before_gate;
    // The axis: a letter (1 = X, 2 = Y, 3 = Z) on each qubit named, every qubit at most once.
    std::vector<std::pair<uint64_t, PauliLetter>> axis;
};

// The labels that pass a rotation. A check measured together with final Z outcomes is the identity at
// the input, so its part before the rotation equals its part after it: the earlier labels decide.
// A check of a stabilizer of the input state is that stabilizer instead, and the part that meets the
// rotation, going backward from the measured ancilla, is the later one.
enum class PassingLabels { earlier, later };

// The side that decides for a picker with these measured qubits: the earlier labels when there are
// any, the later ones otherwise.
PassingLabels passing_labels(const std::vector<uint64_t> &measured_qubits);

// One row per label, one column per rotation: the bit of label j for rotation r is set when j passes
// r (its wire's time is below r's gate for `earlier`, at or past it for `later`) and j's operator at
// the circuit input anticommutes with r's axis moved there from right before r's gate. A set of labels
// is safe from every rotation when its rows add up to zero. A gate past the gate count, a qubit outside
// the circuit or a label's wire that is not the circuit's is an index error.
BitMatrix rotation_columns(const CliffordCircuit &circuit, const std::vector<Label> &labels,
                           const std::vector<PauliRotation> &rotations, PassingLabels passing);

// The decoder's candidates narrowed to those safe from every rotation: its labels' rotation columns,
// reduced to a basis of their span, appended to its rows. The decoder must be the circuit's.
CheckDecoder rotation_safe_decoder(const CliffordCircuit &circuit, const CheckDecoder &decoder,
                                   const std::vector<PauliRotation> &rotations, PassingLabels passing);

// Whether the check (its letters, without virtual Zs) is safe from every rotation.
bool is_rotation_safe(const CliffordCircuit &circuit, const SparsePauli &check,
                      const std::vector<PauliRotation> &rotations, PassingLabels passing);

}  // namespace checkpicker
