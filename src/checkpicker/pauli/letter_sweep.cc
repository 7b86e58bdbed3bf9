#include "checkpicker/pauli/letter_sweep.h"

#include <array>

#include "checkpicker/pauli/pauli_set.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

namespace {

constexpr size_t gate_kinds = 7;

// Per gate kind, indexed by the first operand's letter plus four times the second's: the letters
// after the gate in the same form. A one-qubit gate's second operand is its first, and its entry
// repeats the letter it makes. Worked out by a Pauli set's own kernel, so the two agree.
using ActionTable = std::array<std::array<uint8_t, 16>, gate_kinds>;

ActionTable action_table() {
    ActionTable table{};
    for (uint8_t kind = 0; kind < gate_kinds; ++kind) {
        const CliffordGate gate{static_cast<GateKind>(kind), 0, 1};
        for (uint8_t in = 0; in < 16; ++in) {
            PauliSet set = PauliSet::new_empty(2, 1);
            set.set_entry(0, 0, in & 1, in & 2);
            set.set_entry(0, 1, in & 4, in & 8);
            set.conjugate_letters_with(gate.is_two_qubit() ? gate : CliffordGate::one_qubit(gate.kind, 0));
            const auto [x0, z0] = set.get_entry(0, 0);
            const auto [x1, z1] = set.get_entry(0, 1);
            const uint8_t first = static_cast<uint8_t>(x0 | z0 << 1);
            const uint8_t second = gate.is_two_qubit() ? static_cast<uint8_t>(x1 | z1 << 1) : first;
            table[kind][in] = static_cast<uint8_t>(first | second << 2);
        }
    }
    return table;
}

const ActionTable actions = action_table();

}  // namespace

void LetterSweep::set(uint64_t qubit, bool x, bool z) { at(letters_, qubit) = static_cast<uint8_t>(x | z << 1); }

std::pair<bool, bool> LetterSweep::get(uint64_t qubit) const {
    const uint8_t letter = at(letters_, qubit);
    return {(letter & 1) != 0, (letter & 2) != 0};
}

void LetterSweep::conjugate_with(std::span<const CliffordGate> gates) {
    const uint64_t nqubits = letters_.size();
    uint8_t *letters = letters_.data();
    for (const CliffordGate &gate : gates) {
        // A one-qubit gate reads and writes its qubit as both operands.
        const uint64_t second = gate.is_two_qubit() ? gate.second : gate.first;
        check_index(gate.first, nqubits);
        check_index(second, nqubits);
        const uint8_t kind = static_cast<uint8_t>(gate.kind);
        if (kind >= gate_kinds) throw_invalid_gate_kind(gate.kind);
        const uint8_t after = actions[kind][letters[gate.first] | letters[second] << 2];
        letters[second] = after >> 2;
        letters[gate.first] = after & 3;
    }
}

}  // namespace checkpicker
