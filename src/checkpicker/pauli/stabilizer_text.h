// Stabilizer texts: one character per qubit, 'X', 'Y', 'Z' the letters, anything else the identity.
#pragma once

#include <cstdint>
#include <string_view>

#include "checkpicker/f2/linear_algebra.h"

namespace checkpicker {

// The bit-vector form (X bits of qubits 0..n-1, then Z bits) of a UTF-8 stabilizer text,
// read character by character. A letter on a qubit at or beyond n is a fatal error.
BitVector string_to_pauli(std::string_view text, uint64_t n);

}  // namespace checkpicker
