#include "checkpicker/f2/null_space.h"

#include <random>
#include <string>

#include "checkpicker/util/perf.h"

namespace checkpicker {

// Tall random matrices, as the check group eliminates them: one row per support label (and measured
// qubit), one column per Pauli coordinate of 500 qubits, full column rank.
PERF(null_space_basis) {
    constexpr uint64_t columns = 1000;
    for (uint64_t rows : {10000, 30000, 100000, 300000}) {
        std::mt19937_64 rng(rows);
        BitMatrix matrix(rows, BitVector(columns));
        for (BitVector &row : matrix) {
            for (uint64_t c = 0; c < columns; ++c) row[c] = rng() & 1;
        }
        perf::report(
            "rows=" + std::to_string(rows) + " columns=" + std::to_string(columns), [&] { null_space_basis(matrix); },
            double(rows), "rows");
    }
}

}  // namespace checkpicker
