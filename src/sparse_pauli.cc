/*
 * Keeps a Pauli as a map from wire to non-identity letter; update multiplies a letter in and
 * erases entries that become identity, and get reads absent wires as 0.
 */
#include "src/sparse_pauli.h"

namespace checkpicker {

void SparsePauli::update(const Wire &wire, PauliLetter letter) {
    if (letter == 0) {
        return;
    }
    // On a new wire, the letter is stored as given; only an existing entry is multiplied.
    auto [entry, inserted] = entries_.try_emplace(wire, letter);
    if (inserted) {
        return;
    }
    entry->second = letter_product(entry->second, letter);
    if (entry->second == 0) {
        entries_.erase(entry);
    }
}

PauliLetter SparsePauli::get(const Wire &wire) const {
    auto entry = entries_.find(wire);
    return entry == entries_.end() ? 0 : entry->second;
}

}  // namespace checkpicker
