// A basis of a bit matrix's column space, for linear conditions that may repeat or depend on each
// other: the basis keeps the same conditions in as few columns as there are independent ones.
#pragma once

#include "checkpicker/f2/linear_algebra.h"

namespace checkpicker {

// Columns over the same rows as `matrix`, as many as its rank, spanning its column space: a set of
// rows adds up to zero on them exactly when it adds up to zero on the columns of `matrix`. Zero and
// repeated columns add nothing. A matrix without rows gives none; every row must be as long as the
// first (longer rows are cut).
BitMatrix column_space_basis(const BitMatrix &matrix);

}  // namespace checkpicker
