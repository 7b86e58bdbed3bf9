// Proposes light candidate checks on a support by information set decoding.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "checkpicker/checks/check_group.h"
#include "checkpicker/checks/stabilizer_group.h"
#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/circuit/wire.h"
#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/pauli/sparse_pauli.h"
#include "checkpicker/util/random.h"

namespace checkpicker {

// Each candidate is anchored on the last support wire and a middle wire drawn from the others: for
// every pair of letters (a, b) on (middle, last), a light set of the remaining labels completes
// them into an admissible check. Candidates are Pauli parts only; their virtual Zs are found later.
class CheckDecoder {
   public:
    // The same support as the check group. Labels are mapped to their operators at the circuit input,
    // taken modulo the stabilizer group or modulo the back-propagated final Zs of the measured
    // qubits, so that a set of labels is an admissible check exactly when its rows add up to zero.
    // The two kinds of knowledge exclude each other: giving both is a fatal error.
    static CheckDecoder create(const CliffordCircuit &circuit, const std::vector<Wire> &wires,
                               const std::vector<PauliLetter> &letters, const std::vector<uint64_t> &measured_qubits,
                               const StabilizerGroup &stabilizer_group, std::optional<uint64_t> seed);

    // The same decoder with row j of `extra` appended to label j's row: a set of labels is then a
    // candidate only when its rows add up to zero on the extra columns too. `extra` needs one row per
    // label, all of one length (else a fatal error).
    CheckDecoder with_columns(const BitMatrix &extra) const;

    // At most nine candidates, in the order of their letter pairs (X, X), (X, Y), ..., (Z, Z). With a
    // seed every call makes the same choices; without one they come from the thread's generator.
    // Pairs whose anchor label is missing or whose completion does not exist are skipped, so a
    // support of fewer than two wires gives none; a pair whose anchors alone are admissible yields
    // just the two anchor letters, with or without other labels.
    std::vector<SparsePauli> find_checks() const;

    // find_checks with the middle wire at position `middle` (below the last position, else an index
    // error), drawing the decoding choices from `generator`.
    std::vector<SparsePauli> find_checks_around(uint64_t middle, RandomGenerator &generator) const;

    // One row per label, in label order.
    const BitMatrix &matrix() const { return matrix_; }
    const std::vector<Label> &labels() const { return labels_; }

   private:
    CheckDecoder(std::optional<uint64_t> seed, BitMatrix matrix, std::vector<Label> labels, std::vector<Wire> wires)
        : seed_(seed), matrix_(std::move(matrix)), labels_(std::move(labels)), wires_(std::move(wires)) {}

    // The first label (wire, letter), if any.
    std::optional<uint64_t> find_label(const Wire &wire, PauliLetter letter) const;

    std::optional<uint64_t> seed_;
    BitMatrix matrix_;
    std::vector<Label> labels_;
    std::vector<Wire> wires_;
};

}  // namespace checkpicker
