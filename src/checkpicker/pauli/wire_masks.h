// Operators recorded on every wire of a circuit, as bit masks over the operators.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "checkpicker/circuit/wire_index.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

class PauliPropagator;

// The letters of m operators on every numbered wire of a circuit, as bit masks over the operators:
// bit j of x(w) and z(w) are the X and Z bits of operator j on wire w (numbered by `wires`).
class WireMasks {
   public:
    const WireIndex &wires() const { return wires_; }
    uint64_t noperators() const { return noperators_; }
    uint64_t words_per_wire() const { return words_per_wire_; }
    std::span<const uint64_t> x(uint64_t wire) const;
    std::span<const uint64_t> z(uint64_t wire) const;
    PauliLetter letter(uint64_t wire, uint64_t op) const;

   private:
    friend class PauliPropagator;
    WireMasks(WireIndex wires, uint64_t noperators);
    // Stores the rows of the wire's qubit, W words each.
    void record(uint64_t wire, std::span<const uint64_t> x_row, std::span<const uint64_t> z_row);

    WireIndex wires_;
    uint64_t noperators_;
    uint64_t words_per_wire_;
    // For wire w: its X words at offset 2w·W, its Z words right after.
    std::vector<uint64_t> words_;
};

}  // namespace checkpicker
