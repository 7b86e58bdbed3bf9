// Information set decoding: a light solution of a linear system over the two-element field.
#pragma once

#include <cstdint>
#include <optional>

#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/util/random.h"

namespace checkpicker {

// Looks for e with the xor of the rows h[i] with e[i] set equal to `syndrome`, preferring few set bits.
// Each attempt shuffles the rows, brings them into systematic form by column operations (when
// `eliminate` is set; the syndrome follows every operation) and runs a greedy bit-flipping descent;
// the lightest solution found wins, ties going to the later attempt. With `eliminate` set one attempt
// finds a solution whenever one exists. Absent when no attempt succeeds; attempts = 0 returns absent
// at once, without drawing. With no rows, the only solvable syndrome is zero (the empty solution).
// Every row and the syndrome must be as long as the first row (else an index error).
std::optional<BitVector> information_set_decoding(const BitMatrix &h, const BitVector &syndrome, uint64_t attempts,
                                                  bool eliminate, RandomGenerator &generator);

}  // namespace checkpicker
