/*
 * Holds, for every wire, a block of X words followed by a block of Z words, each words_per_wire_
 * long with one bit per operator. PauliPropagator fills the blocks through record. x, z and letter
 * read them back, and letter picks the operator's word and bit in both blocks.
 */
#include "checkpicker/pauli/wire_masks.h"

#include <algorithm>
#include <utility>

#include "checkpicker/pauli/pauli_set.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

WireMasks::WireMasks(WireIndex wires, uint64_t noperators)
    : wires_(std::move(wires)), noperators_(noperators), words_per_wire_(PauliSet::words_for(noperators)) {
    // The total is 2 · wires · W words, each product checked so that an overflow fails instead of
    // wrapping.
    const uint64_t words =
        checked_mul(checked_mul(2, wires_.size(), "wire mask words"), words_per_wire_, "wire mask words");
    words_.assign(allocatable(words, sizeof(uint64_t), "wire mask words"), 0);
}

std::span<const uint64_t> WireMasks::x(uint64_t wire) const {
    check_index(wire, wires_.size());
    return {words_.data() + 2 * wire * words_per_wire_, words_per_wire_};
}

std::span<const uint64_t> WireMasks::z(uint64_t wire) const {
    check_index(wire, wires_.size());
    return {words_.data() + (2 * wire + 1) * words_per_wire_, words_per_wire_};
}

PauliLetter WireMasks::letter(uint64_t wire, uint64_t op) const {
    check_index(op, noperators_);
    // For example, operator 70 is bit 6 of word 1.
    const uint64_t word = op / 64;
    const uint64_t shift = op % 64;
    return letter_from_bits((x(wire)[word] >> shift) & 1, (z(wire)[word] >> shift) & 1);
}

void WireMasks::record(uint64_t wire, std::span<const uint64_t> x_row, std::span<const uint64_t> z_row) {
    // Rows are expected to be W words long and the wire below wires().size(); they land at the
    // same offsets that x and z read.
    std::copy(x_row.begin(), x_row.end(), words_.begin() + 2 * wire * words_per_wire_);
    std::copy(z_row.begin(), z_row.end(), words_.begin() + (2 * wire + 1) * words_per_wire_);
}

}  // namespace checkpicker
