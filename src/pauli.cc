/*
 * Parses Pauli text into 2n bits, with X bits at [0, n) and Z bits at [n, 2n), one position per
 * character. UTF-8 continuation bytes are skipped, so a multibyte character takes a single
 * position. Characters other than X, Y and Z move the position on without setting bits; a letter
 * past position n − 1 throws, but trailing non-letters do not. Example: "_Y" with n = 2 sets bits
 * 1 and 3.
 */
#include "src/pauli.h"

#include <limits>
#include <new>
#include <string>

#include "core/errors.h"

namespace checkpicker {

namespace {

bool is_utf8_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

BitVector string_to_pauli(std::string_view text, uint64_t n) {
    if (n > std::numeric_limits<uint64_t>::max() / 2) {
        throw std::bad_alloc();  // 2n bits could never be held
    }
    BitVector bits(2 * n, false);
    uint64_t position = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (is_utf8_continuation(byte)) {
            continue;  // part of the character counted at its leading byte
        }
        const bool x = byte == 'X' || byte == 'Y';
        const bool z = byte == 'Y' || byte == 'Z';
        if ((x || z) && position >= n) {
            throw FatalError("Stabilizer text has a letter at position " + std::to_string(position) +
                             " but the circuit has only " + std::to_string(n) + " qubits");
        }
        if (x) bits[position] = true;
        if (z) bits[n + position] = true;
        ++position;
    }
    return bits;
}

}  // namespace checkpicker
