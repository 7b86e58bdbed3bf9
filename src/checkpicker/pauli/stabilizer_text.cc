#include "checkpicker/pauli/stabilizer_text.h"

#include <string>

#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

BitVector string_to_pauli(std::string_view text, uint64_t n) {
    BitVector bits = zero_bits(checked_mul(2, n, "stabilizer row bits"), "stabilizer row bits");
    for_each_letter(text, [&](uint64_t position, PauliLetter letter) {
        if (position >= n) {
            throw FatalError("Stabilizer text has a letter at position " + std::to_string(position) +
                             " but the circuit has only " + std::to_string(n) + " qubits");
        }
        // Letters 1, 2, 3 are X, Y, Z: X and Y carry an X bit, Y and Z a Z bit.
        bits[position] = letter != 3;
        bits[n + position] = letter != 1;
    });
    return bits;
}

}  // namespace checkpicker
