/*
 * Tests PauliSet through a text form of operators: load writes a sign and one letter per qubit
 * into a column, and read turns a column back into text. The cases cover row sizes, the accessors,
 * each gate's letter and sign map, qubits named twice, inverse pairs, the letters-only update,
 * padding bits, and index and size errors. Random sets come from fixed seeds, so each run checks
 * the same operators.
 */
#include "checkpicker/pauli/pauli_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

// Operators written as text: a sign, then one of _XYZ per qubit.
void load(PauliSet &set, uint64_t op, std::string_view text) {
    // Any first character but '-' gives +.
    set.set_sign(op, text[0] == '-');
    for (uint64_t q = 0; q + 1 < text.size(); ++q) {
        const char letter = text[q + 1];
        // X and Y set the X bit, Z and Y the Z bit; '_' or any other character writes both bits
        // clear.
        set.set_entry(op, q, letter == 'X' || letter == 'Y', letter == 'Z' || letter == 'Y');
    }
}

std::string read(const PauliSet &set, uint64_t op) {
    std::string text(1, set.get_sign(op) ? '-' : '+');
    for (uint64_t q = 0; q < set.nqubits(); ++q) {
        const auto [x, z] = set.get_entry(op, q);
        text += x ? (z ? 'Y' : 'X') : (z ? 'Z' : '_');
    }
    return text;
}

// Columns spread over three words, so that every word of a row takes part.
constexpr uint64_t spread_columns[] = {0, 63, 64, 129};

// Each column below m gets a random sign and random letters on every qubit, the same on each run
// for one seed.
PauliSet random_set(uint64_t nqubits, uint64_t noperators, uint32_t seed) {
    std::mt19937_64 rng(seed);
    PauliSet set = PauliSet::new_empty(nqubits, noperators);
    for (uint64_t op = 0; op < noperators; ++op) {
        set.set_sign(op, rng() & 1);
        for (uint64_t q = 0; q < nqubits; ++q) {
            set.set_entry(op, q, rng() & 1, rng() & 1);
        }
    }
    return set;
}

TEST(PauliSet, WordsPerRowCountOneWordBeyondTheOperators) {
    // Pairs of (m, W): 63 operators fit one word, 64 need two, and 0 operators still get one.
    const std::vector<std::pair<uint64_t, uint64_t>> cases = {{0, 1}, {1, 1}, {63, 1}, {64, 2}, {127, 2}, {128, 3}};
    for (const auto &[noperators, words] : cases) {
        PauliSet set = PauliSet::new_empty(3, noperators);
        EXPECT_EQ(set.words_per_row(), words) << noperators;
        EXPECT_EQ(set.x_row(2).size(), words);
        EXPECT_EQ(set.z_row(0).size(), words);
        EXPECT_EQ(set.sign_row().size(), words);
        // get_columns returns m columns, none for the padding.
        EXPECT_EQ(set.get_columns().size(), noperators);
    }
}

TEST(PauliSet, NewSetHoldsPositiveIdentities) {
    PauliSet set = PauliSet::new_empty(4, 70);
    // Column 127 lies in the padding of the second word (70 operators, W = 2) and still reads as
    // the + identity.
    for (uint64_t op : {0, 69, 127}) {
        EXPECT_EQ(set.get_as_vec_bool(op), std::make_pair(false, BitVector(8, false)));
    }
    // With no qubits an operator is just a sign and an empty bit vector.
    EXPECT_EQ(PauliSet::new_empty(0, 2).get_as_vec_bool(1), std::make_pair(false, BitVector{}));
}

TEST(PauliSet, SetEntryWritesBothBitsAndKeepsTheSign) {
    PauliSet set = PauliSet::new_empty(3, 66);
    // From -YXZ, qubit 0 is rewritten to the same Y, qubit 1 from X to Z and qubit 2 from Z to
    // identity, while the sign stays -.
    load(set, 65, "-YXZ");
    set.set_entry(65, 0, true, true);
    set.set_entry(65, 1, false, true);
    set.set_entry(65, 2, false, false);
    EXPECT_EQ(read(set, 65), "-YZ_");
    // X bits of qubits 0..2 first (1, 0, 0), then their Z bits (1, 1, 0).
    EXPECT_EQ(set.get_as_vec_bool(65), std::make_pair(true, BitVector{true, false, false, true, true, false}));
    // Column 64 shares column 65's word and must stay the identity.
    EXPECT_EQ(read(set, 64), "+___");
    EXPECT_EQ(set.get_columns()[65], (BitVector{true, false, false, true, true, false}));
}

// The columns are read a word of operators at a time: operators in every position of a word, in
// the last partial word, and on both sides of word boundaries.
TEST(PauliSet, ColumnsAreTheOperatorsBitVectors) {
    std::mt19937_64 rng(3);
    // One bit, one full word, and two full words plus a partial word of 2.
    for (uint64_t noperators : {1, 64, 130}) {
        PauliSet set = PauliSet::new_empty(5, noperators);
        for (uint64_t op = 0; op < noperators; ++op) {
            set.set_sign(op, rng() & 1);
            for (uint64_t q = 0; q < 5; ++q) set.set_entry(op, q, rng() & 1, rng() & 1);
        }
        const std::vector<BitVector> columns = set.get_columns();
        ASSERT_EQ(columns.size(), noperators);
        for (uint64_t op = 0; op < noperators; ++op) {
            // get_as_vec_bool reads one operator by its own path, so the two readers check each
            // other.
            EXPECT_EQ(columns[op], set.get_as_vec_bool(op).second) << op;
        }
    }
}

struct LetterCase {
    CliffordGate gate;
    const char *before;
    const char *after;
};

// The operator `before` on two qubits, placed in columns of every word, becomes `after`; the
// identity columns between them stay as they are.
void expect_conjugation(const LetterCase &c) {
    // 130 operators give W = 3, so spread_columns reaches words 0, 1 and 2, with 0 and 63 at both
    // ends of word 0.
    PauliSet set = PauliSet::new_empty(2, 130);
    for (uint64_t op : spread_columns) {
        load(set, op, c.before);
    }
    set.conjugate_with_gate(c.gate);
    for (uint64_t op : spread_columns) {
        EXPECT_EQ(read(set, op), c.after) << gate_name(c.gate.kind) << " on " << c.before << " column " << op;
    }
    // Column 1 is never loaded and must stay the + identity.
    EXPECT_EQ(read(set, 1), "+__") << "an identity column changed";
}

TEST(PauliSet, GatesMapLettersWithSigns) {
    using G = CliffordGate;
    // One-qubit gates act on qubit 1 of two, so that a wrong row shows.
    const std::vector<LetterCase> cases = {
        {G::h(1), "+_X", "+_Z"},       {G::h(1), "+_Z", "+_X"},       {G::h(1), "+_Y", "-_Y"},
        {G::s(1), "+_X", "+_Y"},       {G::s(1), "+_Y", "-_X"},       {G::s(1), "+_Z", "+_Z"},
        {G::sd(1), "+_X", "-_Y"},      {G::sd(1), "+_Y", "+_X"},      {G::sd(1), "+_Z", "+_Z"},
        {G::sqrt_x(1), "+_Z", "-_Y"},  {G::sqrt_x(1), "+_Y", "+_Z"},  {G::sqrt_x(1), "+_X", "+_X"},
        {G::sqrt_xd(1), "+_Z", "+_Y"}, {G::sqrt_xd(1), "+_Y", "-_Z"}, {G::sqrt_xd(1), "+_X", "+_X"},
        {G::h(1), "-XY", "+XY"},       {G::s(0), "-X_", "-Y_"},       {G::cnot(0, 1), "+X_", "+XX"},
        {G::cnot(0, 1), "+_Z", "+ZZ"}, {G::cnot(0, 1), "+_X", "+_X"}, {G::cnot(0, 1), "+Z_", "+Z_"},
        {G::cnot(0, 1), "+YY", "-XZ"}, {G::cnot(0, 1), "+XZ", "-YY"}, {G::cnot(1, 0), "+YY", "-ZX"},
        {G::cnot(1, 0), "-ZX", "+YY"}, {G::cz(0, 1), "+X_", "+XZ"},   {G::cz(0, 1), "+_X", "+ZX"},
        {G::cz(0, 1), "+Z_", "+Z_"},   {G::cz(0, 1), "+Y_", "+YZ"},   {G::cz(0, 1), "+XX", "+YY"},
        {G::cz(1, 0), "+XX", "+YY"},
    };
    // Traced through the kernels: cnot(0, 1) flips +YY before the row updates, giving -XZ, and
    // cnot(1, 0) maps +YY to -ZX and back, being its own inverse.
    for (const LetterCase &c : cases) {
        expect_conjugation(c);
    }
}

// A two-qubit gate naming one qubit twice is no unitary, but it must still follow the row updates
// in their order: cnot(q, q) clears both rows of q after flipping the sign of Y.
TEST(PauliSet, TwoQubitGateOnOneQubitFollowsTheRowUpdates) {
    using G = CliffordGate;
    // With all references on qubit 1, Y flips the sign at the first phase test and z ^= z, x ^= x
    // clear both rows, giving -X_; for cz(1, 1) the first H flips the sign once more, so it ends
    // +.
    const std::vector<LetterCase> cases = {
        {G::cnot(1, 1), "+XY", "-X_"}, {G::cnot(1, 1), "+_X", "+__"}, {G::cnot(1, 1), "-_Z", "-__"},
        {G::cz(1, 1), "+XY", "+X_"},   {G::cz(1, 1), "+_X", "+__"},   {G::cz(0, 0), "+Y_", "+__"},
    };
    for (const LetterCase &c : cases) {
        expect_conjugation(c);
    }
}

TEST(PauliSet, InversePairsRestoreEveryOperator) {
    using G = CliffordGate;
    // S four times is included because S twice only negates X and Y.
    const std::vector<std::vector<CliffordGate>> sequences = {
        {G::h(2), G::h(2)},
        {G::s(1), G::sd(1)},
        {G::sd(1), G::s(1)},
        {G::sqrt_x(0), G::sqrt_xd(0)},
        {G::sqrt_xd(0), G::sqrt_x(0)},
        {G::cnot(2, 0), G::cnot(2, 0)},
        {G::cz(0, 2), G::cz(0, 2)},
        {G::s(0), G::s(0), G::s(0), G::s(0)},
    };
    const PauliSet original = random_set(3, 150, 7);
    for (const auto &sequence : sequences) {
        // A copy per sequence, so each starts from the same random operators.
        PauliSet set = original;
        for (const CliffordGate &gate : sequence) {
            set.conjugate_with_gate(gate);
        }
        // Equality compares sizes and every word, signs and padding included.
        EXPECT_EQ(set, original) << "starting with " << gate_name(sequence[0].kind);
    }
}

TEST(PauliSet, ConjugatingWithTheInverseUndoesEveryGateAndMatchesItsInverse) {
    using G = CliffordGate;
    const PauliSet original = random_set(3, 150, 8);
    for (const CliffordGate &gate :
         {G::cnot(2, 0), G::cz(0, 2), G::h(2), G::s(1), G::sd(1), G::sqrt_x(0), G::sqrt_xd(0)}) {
        PauliSet set = original;
        set.conjugate_with_gate(gate);
        PauliSet by_inverse = set;
        // Two undo paths, the inverse dispatch here and gate.inverse() on the copy, must both
        // reach the original.
        set.conjugate_with_inverse_of(gate);
        EXPECT_EQ(set, original) << gate_name(gate.kind);
        by_inverse.conjugate_with_gate(gate.inverse());
        EXPECT_EQ(by_inverse, original) << gate_name(gate.kind);
    }
}

TEST(PauliSet, LettersOnlyConjugationMatchesTheSignedOneAndItsInverse) {
    using G = CliffordGate;
    const PauliSet original = random_set(3, 150, 9);
    for (const CliffordGate &gate : {G::cnot(2, 0), G::cz(0, 2), G::h(2), G::s(1), G::sd(1), G::sqrt_x(0),
                                     G::sqrt_xd(0), G::cnot(1, 1), G::cz(1, 1)}) {
        PauliSet letters = original;
        letters.conjugate_letters_with(gate);
        PauliSet forward = original;
        forward.conjugate_with_gate(gate);
        PauliSet backward = original;
        backward.conjugate_with_inverse_of(gate);
        // get_columns drops signs, so only letters are compared; the letters-only update leaves
        // the sign row stale.
        EXPECT_EQ(letters.get_columns(), forward.get_columns()) << gate_name(gate.kind);
        EXPECT_EQ(letters.get_columns(), backward.get_columns()) << gate_name(gate.kind);
        // Each listed gate, cnot(1, 1) and cz(1, 1) included, must change some letter, or the two
        // comparisons above would prove nothing.
        EXPECT_NE(letters.get_columns(), original.get_columns()) << gate_name(gate.kind);
    }
}

TEST(PauliSet, STwiceNegatesXAndY) {
    PauliSet set = PauliSet::new_empty(1, 3);
    load(set, 0, "+X");
    load(set, 1, "+Y");
    load(set, 2, "-Z");
    set.s(0);
    set.s(0);
    // S twice conjugates as Z: X and Y change sign, Z keeps its -.
    EXPECT_EQ(read(set, 0), "-X");
    EXPECT_EQ(read(set, 1), "-Y");
    EXPECT_EQ(read(set, 2), "-Z");
}

TEST(PauliSet, CzIsSymmetricInItsQubits) {
    PauliSet forward = random_set(4, 200, 11);
    PauliSet swapped = forward;
    forward.conjugate_with_gate(CliffordGate::cz(1, 3));
    swapped.conjugate_with_gate(CliffordGate::cz(3, 1));
    EXPECT_EQ(forward, swapped);
}

TEST(PauliSet, CircuitInverseUndoesTheCircuitAndPaddingStaysClear) {
    std::mt19937_64 rng(3);
    CliffordCircuit circuit{5, {}};
    for (int g = 0; g < 300; ++g) {
        // Kinds are drawn from 0..6, and b is a + 1 to a + 4 modulo 5, so a two-qubit gate never
        // names one qubit twice.
        const auto kind = static_cast<GateKind>(rng() % 7);
        const uint64_t a = rng() % 5, b = (a + 1 + rng() % 4) % 5;
        circuit.gates.push_back({kind, a, b});
    }
    // 70 operators give W = 2: word 1 holds operators 64..69 in its low 6 bits and padding above.
    const PauliSet original = random_set(5, 70, 5);
    PauliSet set = original;
    conjugate_with_circuit(set, circuit);
    // The circuit must change something, or the restore check below would prove nothing.
    EXPECT_NE(set, original);
    for (uint64_t q = 0; q < 5; ++q) {
        // Shifting out the 6 live bits leaves only padding, which must still be zero after 300
        // gates.
        EXPECT_EQ(set.x_row(q)[1] >> 6, 0u) << "X padding of qubit " << q;
        EXPECT_EQ(set.z_row(q)[1] >> 6, 0u) << "Z padding of qubit " << q;
    }
    EXPECT_EQ(set.sign_row()[1] >> 6, 0u);
    conjugate_with_circuit_inverse(set, circuit);
    EXPECT_EQ(set, original);
}

TEST(PauliSet, UpdatePhaseAndManyFlipsWhereAllFourRowsAreSet) {
    // With 2 qubits, rows 0..3 are X of qubit 0, X of qubit 1, Z of qubit 0 and Z of qubit 1, so
    // only YY has all four bits set.
    PauliSet set = PauliSet::new_empty(2, 4);
    load(set, 0, "+YY");
    load(set, 1, "+YX");
    load(set, 2, "-YY");
    load(set, 3, "+ZY");
    set.update_phase_and_many(0, 1, 2, 3);
    EXPECT_EQ(read(set, 0), "-YY");
    EXPECT_EQ(read(set, 1), "+YX");
    // The flip toggles, so -YY becomes +YY.
    EXPECT_EQ(read(set, 2), "+YY");
    EXPECT_EQ(read(set, 3), "+ZY");
}

TEST(PauliSet, OutOfRangeIndexThrowsAndLeavesTheSetUnchanged) {
    using G = CliffordGate;
    // 10 operators give W = 1, so operators are bounded by 64, qubits by 3 and
    // update_phase_and_many rows by 2 * 3 = 6.
    const PauliSet original = random_set(3, 10, 13);
    const std::vector<std::pair<std::function<void(PauliSet &)>, std::string>> cases = {
        {[](PauliSet &p) { p.h(3); }, "index 3 out of range for length 3"},
        {[](PauliSet &p) { p.s(3); }, "index 3 out of range for length 3"},
        {[](PauliSet &p) { p.sd(4); }, "index 4 out of range for length 3"},
        {[](PauliSet &p) { p.sqrt_x(3); }, "index 3 out of range for length 3"},
        {[](PauliSet &p) { p.sqrt_xd(3); }, "index 3 out of range for length 3"},
        {[](PauliSet &p) { p.cnot(0, 3); }, "index 3 out of range for length 3"},
        {[](PauliSet &p) { p.cnot(3, 0); }, "index 3 out of range for length 3"},
        {[](PauliSet &p) { p.conjugate_with_gate(G::cz(3, 0)); }, "index 3 out of range for length 3"},
        {[](PauliSet &p) { p.conjugate_with_gate(G::cz(0, 3)); }, "index 3 out of range for length 3"},
        {[](PauliSet &p) { p.conjugate_with_gate(G::sqrt_xd(9)); }, "index 9 out of range for length 3"},
        {[](PauliSet &p) { p.conjugate_letters_with(G::cz(0, 3)); }, "index 3 out of range for length 3"},
        {[](PauliSet &p) { p.conjugate_letters_with(G::h(5)); }, "index 5 out of range for length 3"},
        {[](PauliSet &p) { p.update_phase_and_many(0, 1, 2, 6); }, "index 6 out of range for length 6"},
        {[](PauliSet &p) { p.set_entry(64, 0, true, true); }, "index 64 out of range for length 64"},
        {[](PauliSet &p) { p.set_entry(0, 3, true, true); }, "index 3 out of range for length 3"},
        {[](PauliSet &p) { p.set_sign(64, true); }, "index 64 out of range for length 64"},
        {[](PauliSet &p) { p.get_entry(2, 3); }, "index 3 out of range for length 3"},
        {[](PauliSet &p) { p.get_as_vec_bool(64); }, "index 64 out of range for length 64"},
        {[](PauliSet &p) { p.x_row(3); }, "index 3 out of range for length 3"},
    };
    for (const auto &[operation, message] : cases) {
        // A fresh copy per case, so a change left by one case cannot hide in the next.
        PauliSet set = original;
        try {
            operation(set);
            ADD_FAILURE() << "no error, expected " << message;
        } catch (const FatalError &error) {
            EXPECT_EQ(error.what(), message);
        }
        // Checked even after a throw: a failed call must leave every word as it was.
        EXPECT_EQ(set, original) << message;
    }
}

TEST(PauliSet, ImpossibleSizesAreRefusedBeforeAllocating) {
    constexpr uint64_t largest = std::numeric_limits<uint64_t>::max();
    // 2 * (2^64 - 1) rows overflow the first checked product.
    EXPECT_THROW(PauliSet::new_empty(largest, 0), SizeOverflow);
    EXPECT_THROW(PauliSet::new_empty(uint64_t{1} << 63, 1), SizeOverflow);
    // 2^63 + 1 rows of 2^14 + 1 words each overflow the word count.
    EXPECT_THROW(PauliSet::new_empty(uint64_t{1} << 62, uint64_t{1} << 20), SizeOverflow);
    // 2^61 bytes: representable, but beyond the memory of any machine.
    EXPECT_THROW(PauliSet::new_empty(0, largest), SizeOverflow);
}

}  // namespace
}  // namespace checkpicker
