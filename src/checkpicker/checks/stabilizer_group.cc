#include "checkpicker/checks/stabilizer_group.h"

#include <utility>

#include "checkpicker/f2/null_space.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

StabilizerGroup::StabilizerGroup(BitMatrix generators) : rows(std::move(generators)) {
    if (!rows.empty()) {
        row_echelon(rows, rows.size());
    }
}

void StabilizerGroup::add_ancilla(uint64_t q, uint64_t n) {
    check_index(q, n);
    BitVector z_on_q = zero_bits(checked_mul(2, n, "stabilizer row bits"), "stabilizer row bits");
    z_on_q[n + q] = true;
    // Reduce a copy, so that a failing reduction leaves the group unchanged.
    BitMatrix extended = rows;
    extended.push_back(std::move(z_on_q));
    row_echelon(extended, extended.size());
    rows = std::move(extended);
}

BitMatrix StabilizerGroup::get_nullspace() const {
    const uint64_t width = at(rows, 0).size();
    // Vectors orthogonal to every generator under the plain dot product.
    const BitMatrix orthogonal = width == 0 ? BitMatrix{} : nullspace(transpose(rows));
    if (orthogonal.empty()) {
        // Every vector is a product of generators: the quotient has no coordinates.
        return BitMatrix(width);
    }
    return transpose(orthogonal);
}

}  // namespace checkpicker
