// Pauli texts: one character per qubit, 'X', 'Y', 'Z' the letters, anything else the identity.
// Stabilizers and layered noise terms are written this way.
#pragma once

#include <cstdint>
#include <string_view>

#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

// Calls visit(position, letter) for every letter of a text, by increasing position: character i (a
// Unicode scalar value, the text being UTF-8) stands at position i, whatever the text's length.
template <class Visit>
void for_each_letter(std::string_view text, Visit &&visit) {
    uint64_t position = 0;
    for (const unsigned char byte : text) {
        if ((byte & 0xC0) == 0x80) {
            continue;  // a UTF-8 continuation byte: part of the character counted at its leading byte
        }
        const size_t letter = std::string_view("XYZ").find(static_cast<char>(byte));
        if (letter != std::string_view::npos) {
            visit(position, static_cast<PauliLetter>(letter + 1));
        }
        ++position;
    }
}

// The bit-vector form (X bits of qubits 0..n-1, then Z bits) of a UTF-8 stabilizer text,
// read character by character. A letter on a qubit at or beyond n is a fatal error.
BitVector string_to_pauli(std::string_view text, uint64_t n);

}  // namespace checkpicker
