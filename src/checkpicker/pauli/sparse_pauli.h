// Pauli letters and unsigned Pauli operators spread over the wires of a circuit.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checkpicker/circuit/wire.h"

namespace checkpicker {

// 0 = identity, 1 = X, 2 = Y, 3 = Z.
using PauliLetter = uint8_t;

// The product of two letters, signs ignored. With this coding it is the exclusive or of the codes.
inline PauliLetter letter_product(PauliLetter a, PauliLetter b) { return a ^ b; }

inline PauliLetter letter_from_bits(bool x, bool z) { return x ? (z ? 2 : 1) : (z ? 3 : 0); }
inline bool letter_x(PauliLetter letter) { return letter == 1 || letter == 2; }
inline bool letter_z(PauliLetter letter) { return letter == 2 || letter == 3; }

// A map from wires to non-identity letters; absent wires carry the identity. Iteration order is
// unspecified, so nothing may depend on it.
//
// Most operators are errors on one or two wires, built by the hundred thousand per evaluation, so
// entries live in a flat list; a hash index over it is kept only once the list grows long
// (cumulants span thousands of wires).
class SparsePauli {
   public:
    using Entry = std::pair<Wire, PauliLetter>;
    using Entries = std::vector<Entry>;

    // Multiplies `letter` into the operator at `wire`; an identity result removes the entry.
    void update(const Wire &wire, PauliLetter letter);
    // The letter at `wire`, 0 when absent.
    PauliLetter get(const Wire &wire) const;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Entries::const_iterator begin() const { return entries_.begin(); }
    Entries::const_iterator end() const { return entries_.end(); }

    // Equal as maps: the same letters on the same wires, in any order.
    friend bool operator==(const SparsePauli &a, const SparsePauli &b);

   private:
    // The position of the wire's entry, or size() when absent.
    size_t find(const Wire &wire) const;
    void erase_at(size_t position);

    Entries entries_;
    // Wire -> position in entries_, kept only while the list is longer than a linear scan is worth.
    std::unordered_map<Wire, size_t> index_;
};

}  // namespace checkpicker
