/*
 * Implements the gate updates and bit accessors of PauliSet, whose storage is a grid of 2n + 1
 * rows of W words built once by new_empty. Columns are filled through set_columns, set_entry and
 * set_sign, and read back through get_entry, get_as_vec_bool and get_columns. Each gate method
 * checks its qubit indices, then runs a word kernel over the X and Z rows of its qubits and the
 * sign row, so one pass over W words updates all operators at once. Two-qubit kernels go through
 * for_two_qubits, which compares row pointers to pick the non-aliasing loop or the loop for one
 * qubit named twice.
 */
#include "checkpicker/pauli/pauli_set.h"

#include <algorithm>
#include <utility>

#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

namespace {

// One word of every row a gate touches. The kernels work on references so that rows named twice
// (cnot(q, q)) behave exactly like the row-by-row updates they stand for.
void h_word(uint64_t &x, uint64_t &z, uint64_t &p) {
    std::swap(x, z);
    // Y has both bits set before and after the swap, so x & z marks exactly the Y letters, which H
    // maps to -Y; X and Z keep their sign.
    p ^= x & z;
}

// Flips the sign bit of each operator whose four given bits are all set; cnot_word and
// update_phase_and_many both use it.
void phase_and_many_word(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t &p) { p ^= a & b & c & d; }

void cnot_word(uint64_t &xc, uint64_t &zc, uint64_t &xt, uint64_t &zt, uint64_t &p) {
    // The sign is toggled where all four bits are set before the row updates and again where they
    // are all set after: +YY fires the first test and becomes -XZ, while +XZ fires only the second
    // and becomes -YY.
    phase_and_many_word(xc, xt, zc, zt, p);
    zc ^= zt;
    // When the four references name one qubit, z ^= z and x ^= x each clear a row, so cnot(q, q)
    // leaves q as the identity.
    xt ^= xc;
    phase_and_many_word(xc, xt, zc, zt, p);
}

// CZ(a, b) as h(b), cnot(a, b), h(b).
void cz_word(uint64_t &xa, uint64_t &za, uint64_t &xb, uint64_t &zb, uint64_t &p) {
    h_word(xb, zb, p);
    // Between the two H steps b's X and Z words are swapped, so the CNOT kernel treats b's Z row
    // as its target X row.
    cnot_word(xa, za, xb, zb, p);
    h_word(xb, zb, p);
}

// A kernel applied word by word to the rows of one qubit and the sign row: always distinct rows.
// Working on copies of the words lets the compiler vectorise the loop.
template <class Kernel>
void for_each_word(uint64_t nwords, uint64_t *__restrict x, uint64_t *__restrict z, uint64_t *__restrict p,
                   Kernel kernel) {
    // Bit j of word w belongs to operator 64w + j, and kernels combine only equal bit positions,
    // so padding bits that start at zero stay zero through every gate.
    for (uint64_t w = 0; w < nwords; ++w) {
        uint64_t xw = x[w], zw = z[w], pw = p[w];
        kernel(xw, zw, pw);
        x[w] = xw;
        z[w] = zw;
        p[w] = pw;
    }
}

// The same for the rows of two distinct qubits.
template <class Kernel>
void for_each_word(uint64_t nwords, uint64_t *__restrict xa, uint64_t *__restrict za, uint64_t *__restrict xb,
                   uint64_t *__restrict zb, uint64_t *__restrict p, Kernel kernel) {
    for (uint64_t w = 0; w < nwords; ++w) {
        uint64_t xaw = xa[w], zaw = za[w], xbw = xb[w], zbw = zb[w], pw = p[w];
        kernel(xaw, zaw, xbw, zbw, pw);
        xa[w] = xaw;
        za[w] = zaw;
        xb[w] = xbw;
        zb[w] = zbw;
        p[w] = pw;
    }
}

// A two-qubit kernel on one qubit named twice: the rows alias, so no vectorisation is allowed.
template <class Kernel>
void for_each_word_of_one_qubit_twice(uint64_t nwords, uint64_t *x, uint64_t *z, uint64_t *p, Kernel kernel) {
    for (uint64_t w = 0; w < nwords; ++w) {
        // The same word is passed as both control and target, so each update to the one qubit is
        // seen by the next, as the row-by-row updates would be.
        kernel(x[w], z[w], x[w], z[w], p[w]);
    }
}

// A two-qubit kernel on qubits a and b of a set. Kernels are passed as lambdas rather than function
// addresses, which keeps them inlined in the loop.
template <class Kernel>
void for_two_qubits(uint64_t nwords, uint64_t *xa, uint64_t *za, uint64_t *xb, uint64_t *zb, uint64_t *p,
                    Kernel kernel) {
    // Rows of one qubit share a start pointer, so equal X pointers mean a == b; distinct qubits
    // have disjoint rows, which the restrict loop needs.
    if (xa == xb) {
        for_each_word_of_one_qubit_twice(nwords, xa, za, p, kernel);
    } else {
        for_each_word(nwords, xa, za, xb, zb, p, kernel);
    }
}

}  // namespace

// All words start at zero, which is the + identity for every column, padding included.
PauliSet::PauliSet(uint64_t nqubits, uint64_t noperators, uint64_t words_per_row, uint64_t nwords)
    : nqubits_(nqubits), noperators_(noperators), words_per_row_(words_per_row), words_(nwords, 0) {}

PauliSet PauliSet::new_empty(uint64_t nqubits, uint64_t noperators) {
    // Example: 3 qubits and 70 operators give W = 70 / 64 + 1 = 2 and 2 * 3 + 1 = 7 rows, so 14
    // words.
    const uint64_t words_per_row = words_for(noperators);
    // Each product and sum is checked so that a wrapped size never reaches the allocation:
    // new_empty(2^63, 1) already fails at 2 * n.
    const uint64_t nrows = checked_add(checked_mul(2, nqubits, "Pauli set rows"), 1, "Pauli set rows");
    const uint64_t nwords = checked_mul(nrows, words_per_row, "Pauli set words");
    // new_empty(0, 2^64 - 1) passes the products with W = 2^58 and one row, but those 2^61 bytes
    // are refused here with SizeOverflow, as the tests expect.
    return PauliSet(nqubits, noperators, words_per_row, allocatable(nwords, sizeof(uint64_t), "Pauli set words"));
}

PauliSet PauliSet::from_columns(uint64_t nqubits, const std::vector<BitVector> &paulis) {
    PauliSet set = new_empty(nqubits, paulis.size());
    set.set_columns(0, paulis);
    return set;
}

void PauliSet::set_columns(uint64_t first, const std::vector<BitVector> &paulis) {
    // The set exists, so 2n fits.
    const uint64_t width = 2 * nqubits_;
    // Columns are written one after another, so a vector refused part-way leaves the columns
    // before it already written.
    for (uint64_t i = 0; i < paulis.size(); ++i) {
        poll_cancellation();
        // Signs are not read from the vectors; only letters are written.
        const BitVector &pauli = paulis[i];
        // A vector shorter than two entries is skipped and its column keeps the bits it had, the
        // identity for from_columns.
        if (pauli.size() < 2) {
            continue;
        }
        // With n = 0 there is no last index and width - 1 would wrap; otherwise a vector shorter
        // than 2n throws here before any of its bits is written.
        if (width > 0) {
            check_index(width - 1, pauli.size());
        }
        // The loop runs to half the vector's length, not to n, so a vector of length 2n + 2 or
        // more throws once t reaches n.
        for (uint64_t t = 0; t < pauli.size() / 2; ++t) {
            check_index(t, nqubits_);
            const bool x = pauli[t];
            const bool z = at(pauli, nqubits_ + t);
            if (x || z) set_entry(first + i, t, x, z);  // written over the identity
        }
    }
}

void PauliSet::set_entry(uint64_t op, uint64_t qubit, bool x, bool z) {
    // Bounded by 64 * W, not by m, so padding columns are addressable: with 10 operators the limit
    // is 64. Both indices are checked before any bit changes.
    check_index(op, 64 * words_per_row_);
    check_index(qubit, nqubits_);
    const uint64_t word = op / 64;
    // Example: op 65 gives word 1 and bit 1 << 1.
    const uint64_t bit = uint64_t{1} << (op % 64);
    uint64_t &x_word = x_data(qubit)[word];
    uint64_t &z_word = z_data(qubit)[word];
    x_word = x ? (x_word | bit) : (x_word & ~bit);
    z_word = z ? (z_word | bit) : (z_word & ~bit);
}

void PauliSet::set_sign(uint64_t op, bool sign) {
    check_index(op, 64 * words_per_row_);
    const uint64_t bit = uint64_t{1} << (op % 64);
    uint64_t &word = sign_data()[op / 64];
    word = sign ? (word | bit) : (word & ~bit);
}

std::pair<bool, bool> PauliSet::get_entry(uint64_t op, uint64_t qubit) const {
    check_index(op, 64 * words_per_row_);
    check_index(qubit, nqubits_);
    const uint64_t word = op / 64;
    const uint64_t shift = op % 64;
    // The X bit comes from row qubit and the Z bit from row n + qubit, each shifted down from the
    // operator's bit position.
    return {(row(qubit)[word] >> shift) & 1, (row(nqubits_ + qubit)[word] >> shift) & 1};
}

bool PauliSet::get_sign(uint64_t op) const {
    check_index(op, 64 * words_per_row_);
    return (sign_row()[op / 64] >> (op % 64)) & 1;
}

std::pair<bool, BitVector> PauliSet::get_as_vec_bool(uint64_t op) const {
    // get_sign's check on op also guards the row reads below, which use the same word.
    const bool sign = get_sign(op);
    const uint64_t word = op / 64;
    const uint64_t shift = op % 64;
    BitVector bits(2 * nqubits_);
    for (uint64_t r = 0; r < 2 * nqubits_; ++r) {
        // Row r becomes entry r: X of qubit q at q, Z at n + q.
        bits[r] = (words_[r * words_per_row_ + word] >> shift) & 1;
    }
    return {sign, std::move(bits)};
}

std::vector<BitVector> PauliSet::get_columns() const {
    // The set exists, so 2n fits; the columns together may still be too many bits.
    allocatable_bits(checked_mul(noperators_, 2 * nqubits_, "Pauli set columns"), "Pauli set columns");
    std::vector<BitVector> columns(noperators_, BitVector(2 * nqubits_));
    // The operators of one word at a time: every word of a row is read once, not once per operator.
    for (uint64_t first = 0; first < noperators_; first += 64) {
        poll_cancellation();
        const uint64_t word = first / 64;
        // The last word may be partial: 130 operators give 64, 64 and 2, so padding bits are never
        // copied into a column.
        const uint64_t count = std::min<uint64_t>(64, noperators_ - first);
        for (uint64_t r = 0; r < 2 * nqubits_; ++r) {
            const uint64_t bits = words_[r * words_per_row_ + word];
            for (uint64_t k = 0; k < count; ++k) {
                columns[first + k][r] = (bits >> k) & 1;
            }
        }
    }
    return columns;
}

void PauliSet::h(uint64_t qubit) {
    check_index(qubit, nqubits_);
    for_each_word(words_per_row_, x_data(qubit), z_data(qubit), sign_data(), [](auto &...words) { h_word(words...); });
}

void PauliSet::s(uint64_t qubit) {
    check_index(qubit, nqubits_);
    for_each_word(words_per_row_, x_data(qubit), z_data(qubit), sign_data(), [](uint64_t &x, uint64_t &z, uint64_t &p) {
        // Sign first, then letters: X becomes Y with no flip, while Y flips and then loses its Z
        // bit, giving -X.
        p ^= x & z;
        z ^= x;
    });
}

void PauliSet::sd(uint64_t qubit) {
    check_index(qubit, nqubits_);
    for_each_word(words_per_row_, x_data(qubit), z_data(qubit), sign_data(), [](uint64_t &x, uint64_t &z, uint64_t &p) {
        // The reverse order of s: X becomes Y and then flips, giving -Y; Y becomes X unsigned, so
        // s then sd restores every bit.
        z ^= x;
        p ^= x & z;
    });
}

void PauliSet::sqrt_x(uint64_t qubit) {
    check_index(qubit, nqubits_);
    for_each_word(words_per_row_, x_data(qubit), z_data(qubit), sign_data(), [](uint64_t &x, uint64_t &z, uint64_t &p) {
        // Z becomes Y and then flips, giving -Y; Y becomes Z unsigned.
        x ^= z;
        p ^= x & z;
    });
}

void PauliSet::sqrt_xd(uint64_t qubit) {
    check_index(qubit, nqubits_);
    for_each_word(words_per_row_, x_data(qubit), z_data(qubit), sign_data(), [](uint64_t &x, uint64_t &z, uint64_t &p) {
        // Z becomes Y with no flip; Y flips and then becomes Z, giving -Z, the reverse of sqrt_x's
        // order.
        p ^= x & z;
        x ^= z;
    });
}

void PauliSet::cnot(uint64_t control, uint64_t target) {
    check_index(control, nqubits_);
    check_index(target, nqubits_);
    // Both indices are checked before the loop, so cnot(0, 3) on three qubits throws with no row
    // changed.
    for_two_qubits(words_per_row_, x_data(control), z_data(control), x_data(target), z_data(target), sign_data(),
                   [](auto &...words) { cnot_word(words...); });
}

void PauliSet::cz(uint64_t a, uint64_t b) {
    check_index(a, nqubits_);
    check_index(b, nqubits_);
    for_two_qubits(words_per_row_, x_data(a), z_data(a), x_data(b), z_data(b), sign_data(),
                   [](auto &...words) { cz_word(words...); });
}

void PauliSet::update_phase_and_many(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    for (uint64_t r : {a, b, c, d}) {
        // Rows are 0..2n-1, X rows then Z rows; the sign row 2n is refused, so p never aliases an
        // input row.
        check_index(r, 2 * nqubits_);
    }
    const uint64_t *ra = row_data(a), *rb = row_data(b), *rc = row_data(c), *rd = row_data(d);
    uint64_t *p = sign_data();
    for (uint64_t w = 0; w < words_per_row_; ++w) {
        phase_and_many_word(ra[w], rb[w], rc[w], rd[w], p[w]);
    }
}

void PauliSet::conjugate_with_gate(const CliffordGate &gate) {
    // Each case returns, so only a kind outside these seven reaches the throw.
    switch (gate.kind) {
        case GateKind::CNOT: return cnot(gate.first, gate.second);
        case GateKind::CZ: return cz(gate.first, gate.second);
        case GateKind::H: return h(gate.first);
        case GateKind::S: return s(gate.first);
        case GateKind::Sd: return sd(gate.first);
        case GateKind::SqrtX: return sqrt_x(gate.first);
        case GateKind::SqrtXd: return sqrt_xd(gate.first);
    }
    throw_invalid_gate_kind(gate.kind);
}

void PauliSet::conjugate_with_inverse_of(const CliffordGate &gate) {
    // CNOT, CZ and H are their own inverses; S with Sd and SqrtX with SqrtXd swap, reversing the
    // order of the sign and letter updates.
    switch (gate.kind) {
        case GateKind::CNOT: return cnot(gate.first, gate.second);
        case GateKind::CZ: return cz(gate.first, gate.second);
        case GateKind::H: return h(gate.first);
        case GateKind::S: return sd(gate.first);
        case GateKind::Sd: return s(gate.first);
        case GateKind::SqrtX: return sqrt_xd(gate.first);
        case GateKind::SqrtXd: return sqrt_x(gate.first);
    }
    throw_invalid_gate_kind(gate.kind);
}

}  // namespace checkpicker
