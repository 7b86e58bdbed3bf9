#include "checkpicker/evaluation/undetected_rate.h"

#include <optional>
#include <span>
#include <utility>

#include "checkpicker/util/bits_set.h"

namespace checkpicker {

namespace {

// The letters' flip masks on one wire, from the observables' rows there: X meets their Z bits, Z
// their X bits, Y both.
template <PauliLetter letter>
uint64_t flips_of(const uint64_t *x, const uint64_t *z, size_t w) {
    if constexpr (letter == 0) return 0;
    if constexpr (letter == 1) return z[w];
    if constexpr (letter == 2) return z[w] ^ x[w];
    return x[w];
}

// The rows that a gate's generators meet: those of its operands' qubits (no letter for a second
// operand of a one-qubit gate), and which words hold which observables.
struct GateRows {
    const uint64_t *x0, *z0, *x1, *z1;
    size_t words;
    // The checks are the first columns: only the first check_words words hold check bits, and past
    // them the logical observables fill every used bit.
    size_t check_words;
    const uint64_t *checks;
    const uint64_t *logicals;
};

// Whether letters a and b on the two operands' output wires flip a logical observable and no check.
template <PauliLetter a, PauliLetter b>
bool flips_logical_only(const GateRows &rows) {
    uint64_t logical = 0;
    size_t w = 0;
    for (; w < rows.check_words; ++w) {
        const uint64_t flips = flips_of<a>(rows.x0, rows.z0, w) ^ flips_of<b>(rows.x1, rows.z1, w);
        if ((flips & rows.checks[w]) != 0) return false;
        logical |= flips & rows.logicals[w];
    }
    for (; logical == 0 && w < rows.words; ++w) {
        logical = flips_of<a>(rows.x0, rows.z0, w) ^ flips_of<b>(rows.x1, rows.z1, w);
    }
    return logical != 0;
}

template <PauliLetter a, PauliLetter... bs>
uint16_t undetected_after(const GateRows &rows, std::integer_sequence<PauliLetter, bs...>) {
    return static_cast<uint16_t>(((flips_logical_only<a, bs>(rows) ? 1u << (4 * a + bs) : 0u) | ...));
}

// Bit 4 a + b: letters a and b flip a logical observable and no check.
template <PauliLetter... as>
uint16_t undetected_pairs(const GateRows &rows, std::integer_sequence<PauliLetter, as...>) {
    return static_cast<uint16_t>((undetected_after<as>(rows, std::make_integer_sequence<PauliLetter, 4>{}) | ...));
}

// The summed rate of the terms whose letters flip a logical and no check.
double undetected_rate(uint16_t pairs, std::span<const GateTerm> terms) {
    double total = -0.0;
    for (const GateTerm &term : terms) {
        if ((pairs >> (4 * term.first + term.second)) & 1) total += term.rate;
    }
    return total;
}

}  // namespace

double undetected_logical_rate(const GateSweep &sweep, const GateNoise &noise) {
    const size_t nranges = sweep.range_count();
    const std::vector<uint64_t> no_letter(sweep.words(), 0);
    // Per range: the summed rate of the listed terms, and per model the every-pair generators counted.
    // -0.0 is the sum of no rates, which gives log gamma -0.0 when no generator counts, as before.
    std::vector<double> listed_sums(nranges, -0.0);
    std::vector<std::vector<uint64_t>> pair_counts(nranges, std::vector<uint64_t>(noise.model_count(), 0));
    sweep.sweep(noise.one_qubit_gates_with_generators(), [&](size_t r, GateSweep::Cursor &cursor) {
        GateRows rows{nullptr,
                      nullptr,
                      no_letter.data(),
                      no_letter.data(),
                      sweep.words(),
                      sweep.check_words(),
                      sweep.check_bits().data(),
                      sweep.logical_bits().data()};
        double listed = -0.0;
        std::vector<uint64_t> &counts = pair_counts[r];
        while (cursor.next()) {
            const CliffordGate &gate = sweep.gate(cursor.gate());
            const bool two_qubit = gate.is_two_qubit();
            std::optional<uint16_t> pairs;  // judged for the first model with generators here
            const auto judged = [&] {
                if (!pairs) {
                    rows.x0 = cursor.x(gate.first);
                    rows.z0 = cursor.z(gate.first);
                    rows.x1 = two_qubit ? cursor.x(gate.second) : no_letter.data();
                    rows.z1 = two_qubit ? cursor.z(gate.second) : no_letter.data();
                    pairs = undetected_pairs(rows, std::make_integer_sequence<PauliLetter, 4>{});
                }
                return *pairs;
            };
            noise.for_each_on_gate(
                cursor.gate(), two_qubit, [&](size_t m) { counts[m] += bits_set(judged()); },
                [&](std::span<const GateTerm> terms) { listed += undetected_rate(judged(), terms); });
        }
        if (r == 0) {
            rows.x1 = rows.z1 = no_letter.data();
            // Not every used bit is a logical here: every word goes through the masks.
            rows.logicals = sweep.input_logical_bits().data();
            rows.check_words = sweep.words();
            for (const auto &[qubit, term] : noise.on_inputs()) {
                rows.x0 = cursor.x(qubit);
                rows.z0 = cursor.z(qubit);
                listed +=
                    undetected_rate(undetected_pairs(rows, std::make_integer_sequence<PauliLetter, 4>{}), {&term, 1});
            }
        }
        listed_sums[r] = listed;
    });
    double total = -0.0;
    for (double listed : listed_sums) total += listed;
    for (size_t m = 0; m < noise.model_count(); ++m) {
        uint64_t count = 0;
        for (const std::vector<uint64_t> &counts : pair_counts) count += counts[m];
        if (count > 0) total += static_cast<double>(count) * *noise.every_pair_rate(m);
    }
    return total;
}

}  // namespace checkpicker
