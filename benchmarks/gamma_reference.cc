// The least work that computes gamma for uniform depolarizing noise on a measured circuit: one
// backward sweep keeping every observable as bit columns per qubit, the 15 flip masks of each
// two-qubit gate's errors formed as XORs of its two qubits' columns, their rates summed. Single
// thread, no allocation in the sweep. benchmarks/bench_evaluation.py builds and calls it.
#include <cstdint>
#include <utility>
#include <vector>

namespace {

enum Kind : int32_t { CNOT, CZ, H, S, Sd, SqrtX, SqrtXd };

}  // namespace

// Observables are Z-type at the output, given as qubit lists (offsets[i]..offsets[i+1]); the first
// `nchecks` are checks, the rest logicals. Returns log gamma: 2 × the rate of the errors that flip a
// logical and no check.
extern "C" double reference_log_gamma(int64_t nqubits, int64_t ngates, const int32_t *kinds, const int64_t *first,
                                      const int64_t *second, int64_t nobservables, int64_t nchecks,
                                      const int64_t *offsets, const int64_t *qubits, double rate) {
    const int64_t words = (nobservables + 63) / 64;
    std::vector<uint64_t> x(nqubits * words), z(nqubits * words), check_bits(words), flip(words);
    for (int64_t j = 0; j < nobservables; ++j) {
        for (int64_t i = offsets[j]; i < offsets[j + 1]; ++i) z[qubits[i] * words + j / 64] ^= uint64_t{1} << (j % 64);
    }
    for (int64_t j = 0; j < nchecks; ++j) check_bits[j / 64] |= uint64_t{1} << (j % 64);
    double total = 0;
    for (int64_t g = ngates - 1; g >= 0; --g) {
        uint64_t *xa = &x[first[g] * words], *za = &z[first[g] * words];
        uint64_t *xb = &x[second[g] * words], *zb = &z[second[g] * words];
        if (kinds[g] == CNOT || kinds[g] == CZ) {
            // The errors right after the gate meet the observables as they stand here.
            for (int a = 0; a < 4; ++a) {
                for (int b = 0; b < 4; ++b) {
                    if (a == 0 && b == 0) continue;
                    bool detected = false, logical = false;
                    for (int64_t w = 0; w < words; ++w) {
                        // Letter codes 1 X, 2 Y, 3 Z: X meets Z bits, Z meets X bits.
                        const uint64_t f = ((a == 1 || a == 2) ? za[w] : 0) ^ ((a >= 2) ? xa[w] : 0) ^
                                           ((b == 1 || b == 2) ? zb[w] : 0) ^ ((b >= 2) ? xb[w] : 0);
                        detected |= (f & check_bits[w]) != 0;
                        logical |= (f & ~check_bits[w]) != 0;
                    }
                    if (!detected && logical) total += rate;
                }
            }
        }
        for (int64_t w = 0; w < words; ++w) {
            switch (kinds[g]) {
                case CNOT:
                    xb[w] ^= xa[w];
                    za[w] ^= zb[w];
                    break;
                case CZ:
                    za[w] ^= xb[w];
                    zb[w] ^= xa[w];
                    break;
                case H: std::swap(xa[w], za[w]); break;
                case S:
                case Sd: za[w] ^= xa[w]; break;
                default: xa[w] ^= za[w]; break;
            }
        }
    }
    return 2 * total;
}
