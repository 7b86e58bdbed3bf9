// Paulis written for tests in the bit-vector form the propagator reads.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

// The bit-vector form of a Pauli on n qubits with the given letters on the given qubits.
inline BitVector pauli(uint64_t nqubits, const std::vector<std::pair<uint64_t, PauliLetter>> &letters) {
    BitVector bits(2 * nqubits, false);
    for (const auto &[qubit, letter] : letters) {
        bits[qubit] = letter_x(letter);
        bits[nqubits + qubit] = letter_z(letter);
    }
    return bits;
}

}  // namespace checkpicker
