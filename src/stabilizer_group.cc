/*
 * The rows are kept in the order given and reduced in place; an empty matrix skips row_echelon.
 */
#include "src/stabilizer_group.h"

#include <utility>

namespace checkpicker {

StabilizerGroup::StabilizerGroup(BitMatrix generators) : rows(std::move(generators)) {
    if (!rows.empty()) {
        row_echelon(rows, rows.size());
    }
}

}  // namespace checkpicker
