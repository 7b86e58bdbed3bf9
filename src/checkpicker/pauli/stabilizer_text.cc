#include "checkpicker/pauli/stabilizer_text.h"

#include <string>

#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

namespace {

bool is_utf8_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

BitVector string_to_pauli(std::string_view text, uint64_t n) {
    BitVector bits = zero_bits(checked_mul(2, n, "stabilizer row bits"), "stabilizer row bits");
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
