// Many signed Pauli operators on the same qubits, packed so that one gate updates all of them with a
// few word-wide bit operations.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/pauli/pauli_like.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

// m operators on n qubits, stored column-wise: operator j is bit j (word j / 64, bit j % 64) of every
// row. Rows 0..n-1 are the X rows of the qubits, rows n..2n-1 their Z rows, row 2n the signs; all
// rows live in one buffer, W = m / 64 + 1 words each. Column j means
// (-1)^sign · σ(x_0, z_0) ⊗ … ⊗ σ(x_{n-1}, z_{n-1}) with σ(1, 1) = Y itself (no factor i is kept).
//
// Every operation checks all of its indices before it changes a bit, so a failed call leaves the
// set as it was. Gate updates never allocate.
class PauliSet {
   public:
    // m identity operators with sign +. Sizes whose buffer could never be held throw SizeOverflow.
    static PauliSet new_empty(uint64_t nqubits, uint64_t noperators);
    // Operator i in column i: the X bit of qubit t is entry t and its Z bit entry n + t, for every t
    // below half the vector's length. Vectors of fewer than two entries stay the identity; other
    // vectors shorter than 2n are refused.
    static PauliSet from_columns(uint64_t nqubits, const std::vector<BitVector> &paulis);
    // Writes operators first, first + 1, ..., identities until then, as from_columns reads them.
    void set_columns(uint64_t first, const std::vector<BitVector> &paulis);

    uint64_t nqubits() const { return nqubits_; }
    uint64_t noperators() const { return noperators_; }
    uint64_t words_per_row() const { return words_per_row_; }
    // W for m operators: every row, and every mask copied from one, has this many words.
    static uint64_t words_for(uint64_t noperators) { return noperators / 64 + 1; }

    // Writes (not toggles) the X and Z bits of `op` on `qubit`; the sign is untouched.
    void set_entry(uint64_t op, uint64_t qubit, bool x, bool z);
    void set_sign(uint64_t op, bool sign);
    // The X and Z bits of `op` on `qubit`.
    std::pair<bool, bool> get_entry(uint64_t op, uint64_t qubit) const;
    bool get_sign(uint64_t op) const;
    // The sign bit of `op` and `op` as 2n booleans, X bits first.
    std::pair<bool, BitVector> get_as_vec_bool(uint64_t op) const;
    // Operators 0..m-1 as 2n booleans each, signs dropped.
    std::vector<BitVector> get_columns() const;

    // Whole rows, bit j belonging to operator j: the masks over all operators at once.
    // Inline: sweeps read them at every gate.
    std::span<const uint64_t> x_row(uint64_t qubit) const {
        check_index(qubit, nqubits_);
        return row(qubit);
    }
    std::span<const uint64_t> z_row(uint64_t qubit) const {
        check_index(qubit, nqubits_);
        return row(nqubits_ + qubit);
    }
    std::span<const uint64_t> sign_row() const { return row(2 * nqubits_); }

    void h(uint64_t qubit);
    void s(uint64_t qubit);
    void sd(uint64_t qubit);
    void sqrt_x(uint64_t qubit);
    void sqrt_xd(uint64_t qubit);
    void cnot(uint64_t control, uint64_t target);
    // Flips the sign of every operator whose bits in rows a, b, c and d (0..2n-1) are all set.
    void update_phase_and_many(uint64_t a, uint64_t b, uint64_t c, uint64_t d);
    // CZ(a, b) is applied as h(b), cnot(a, b), h(b).
    void conjugate_with_gate(const CliffordGate &gate);
    // conjugate_with_gate(gate.inverse()) with a single dispatch on the kind, for backward sweeps.
    void conjugate_with_inverse_of(const CliffordGate &gate);
    // The letters of conjugate_with_gate(gate), which are those of its inverse too; the sign row is
    // left as it was, stale. For sweeps that never read a sign, at half the work.
    void conjugate_letters_with(const CliffordGate &gate) {
        conjugate_letters_with(gate, [](const uint64_t *, const uint64_t *, const uint64_t *, const uint64_t *) {});
    }
    // The same, handing the rows of a two-qubit gate's operands (X and Z of the first, then of the
    // second) to `before_two_qubit` just before they change: inside the one branch on the gate's
    // arity, which misses as often as gate kinds come unordered.
    template <class BeforeTwoQubit>
    void conjugate_letters_with(const CliffordGate &gate, BeforeTwoQubit &&before_two_qubit);

    friend bool operator==(const PauliSet &, const PauliSet &) = default;

   private:
    PauliSet(uint64_t nqubits, uint64_t noperators, uint64_t words_per_row, uint64_t nwords);

    std::span<const uint64_t> row(uint64_t r) const { return {words_.data() + r * words_per_row_, words_per_row_}; }
    uint64_t *row_data(uint64_t r) { return words_.data() + r * words_per_row_; }
    uint64_t *x_data(uint64_t qubit) { return row_data(qubit); }
    uint64_t *z_data(uint64_t qubit) { return row_data(nqubits_ + qubit); }
    uint64_t *sign_data() { return row_data(2 * nqubits_); }
    void cz(uint64_t a, uint64_t b);

    uint64_t nqubits_;
    uint64_t noperators_;
    uint64_t words_per_row_;
    // 2n bit rows then the sign row, row r at offset r * W.
    std::vector<uint64_t> words_;
};

static_assert(PauliLike<PauliSet>);

// Inline: a backward sweep calls it at every gate.
template <class BeforeTwoQubit>
void PauliSet::conjugate_letters_with(const CliffordGate &gate, BeforeTwoQubit &&before_two_qubit) {
    check_index(gate.first, nqubits_);
    const uint64_t words = words_per_row_;
    uint64_t *xa = x_data(gate.first), *za = z_data(gate.first);
    if (gate.is_two_qubit()) {
        check_index(gate.second, nqubits_);
        uint64_t *xb = x_data(gate.second), *zb = z_data(gate.second);
        before_two_qubit(xa, za, xb, zb);
        // The signed kernels' letter updates in their order, so that a qubit named twice behaves alike.
        if (gate.kind == GateKind::CNOT) {
            for (uint64_t w = 0; w < words; ++w) {
                za[w] ^= zb[w];
                xb[w] ^= xa[w];
            }
        } else {
            for (uint64_t w = 0; w < words; ++w) {
                std::swap(xb[w], zb[w]);
                za[w] ^= zb[w];
                xb[w] ^= xa[w];
                std::swap(xb[w], zb[w]);
            }
        }
        return;
    }
    switch (gate.kind) {
        case GateKind::H: std::swap_ranges(xa, xa + words, za); return;
        case GateKind::S:
        case GateKind::Sd:
            for (uint64_t w = 0; w < words; ++w) za[w] ^= xa[w];
            return;
        case GateKind::SqrtX:
        case GateKind::SqrtXd:
            for (uint64_t w = 0; w < words; ++w) xa[w] ^= za[w];
            return;
        default: break;
    }
    throw_invalid_gate_kind(gate.kind);
}

}  // namespace checkpicker
