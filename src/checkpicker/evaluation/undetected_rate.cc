#include "checkpicker/evaluation/undetected_rate.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "checkpicker/pauli/pauli_like.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/worker_pool.h"

namespace checkpicker {

namespace {

// Ranges of about this many gates pay for waking a worker and for the boundary sweep...
constexpr uint64_t gates_per_range = 2048;
// ...and there are at most this many, fixed by the circuit so that the sum never depends on the
// number of workers.
constexpr uint64_t most_ranges = 16;
// Gates swept between two polls of the call's cancellation.
constexpr uint64_t gates_between_polls = 1024;

std::vector<BitVector> concatenated(const std::vector<BitVector> &checks, std::vector<BitVector> stabilizers,
                                    const std::vector<BitVector> &measured) {
    std::vector<BitVector> all = checks;
    all.insert(all.end(), stabilizers.begin(), stabilizers.end());
    all.insert(all.end(), measured.begin(), measured.end());
    return all;
}

std::vector<BitVector> carried_to_output(const CliffordCircuit &circuit, const std::vector<BitVector> &operators) {
    if (operators.empty()) return {};
    PauliSet set = PauliSet::from_columns(circuit.nqubits, operators);
    conjugate_with_circuit(set, circuit);
    return set.get_columns();
}

// Bits [begin, end) of masks of `words` words.
std::vector<uint64_t> bit_range(uint64_t words, uint64_t begin, uint64_t end) {
    std::vector<uint64_t> mask(words, 0);
    for (uint64_t bit = begin; bit < end; ++bit) mask[bit / 64] |= uint64_t{1} << (bit % 64);
    return mask;
}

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
uint16_t undetected_pairs(const GateRows &rows, std::integer_sequence<PauliLetter, as...> = {}) {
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

UndetectedRate::UndetectedRate(const CliffordCircuit &circuit, const std::vector<BitVector> &checks,
                               const std::vector<BitVector> &stabilizers, const std::vector<BitVector> &measured)
    : circuit_(&circuit),
      at_output_(PauliSet::from_columns(circuit.nqubits,
                                        concatenated(checks, carried_to_output(circuit, stabilizers), measured))) {
    const uint64_t words = at_output_.words_per_row();
    const uint64_t logicals_begin = checks.size();
    const uint64_t measured_begin = logicals_begin + stabilizers.size();
    const uint64_t end = measured_begin + measured.size();
    check_words_ = (logicals_begin + 63) / 64;
    check_bits_ = bit_range(words, 0, logicals_begin);
    logical_bits_ = bit_range(words, logicals_begin, end);
    input_logical_bits_ = bit_range(words, measured_begin, end);
}

double UndetectedRate::sum(const GateNoise &noise) const {
    const std::vector<CliffordGate> &gates = circuit_->gates;
    const uint64_t ngates = gates.size();
    const uint64_t nranges = std::clamp<uint64_t>((ngates + gates_per_range - 1) / gates_per_range, 1, most_ranges);
    const auto range_begin = [&](uint64_t r) { return ngates * r / nranges; };

    // The observables at the end of every range, carried back from the output.
    std::vector<PauliSet> at_end(nranges, at_output_);
    for (uint64_t r = nranges - 1; r > 0; --r) {
        at_end[r - 1] = at_end[r];
        for (uint64_t g = range_begin(r + 1); g > range_begin(r); --g) {
            if (g % gates_between_polls == 0) poll_cancellation();
            conjugate_with_inverse(at_end[r - 1], gates[g - 1]);
        }
    }

    const size_t words = at_output_.words_per_row();
    const std::vector<uint64_t> no_letter(words, 0);
    // -0.0, the sum of no rates, so that a circuit without generators gives log gamma -0.0 as before.
    std::vector<double> sums(nranges, -0.0);
    WorkerPool::instance().for_each(nranges, [&](size_t r, size_t) {
        PauliSet &set = at_end[r];
        GateRows rows{nullptr, nullptr, no_letter.data(), no_letter.data(), words, check_words_, check_bits_.data(),
                      logical_bits_.data()};
        double total = -0.0;
        for (uint64_t g = range_begin(r + 1); g > range_begin(r); --g) {
            if (g % gates_between_polls == 0) poll_cancellation();
            const CliffordGate &gate = gates[g - 1];
            const bool two_qubit = gate.is_two_qubit();
            std::optional<uint16_t> pairs;  // judged for the first model with generators here
            noise.for_each_on_gate(g - 1, two_qubit, [&](std::span<const GateTerm> terms) {
                if (!pairs) {
                    rows.x0 = set.x_row(gate.first).data();
                    rows.z0 = set.z_row(gate.first).data();
                    rows.x1 = two_qubit ? set.x_row(gate.second).data() : no_letter.data();
                    rows.z1 = two_qubit ? set.z_row(gate.second).data() : no_letter.data();
                    pairs = undetected_pairs(rows, std::make_integer_sequence<PauliLetter, 4>{});
                }
                total += undetected_rate(*pairs, terms);
            });
            conjugate_with_inverse(set, gate);
        }
        if (r == 0) {
            rows.x1 = rows.z1 = no_letter.data();
            // Not every used bit is a logical here: every word goes through the masks.
            rows.logicals = input_logical_bits_.data();
            rows.check_words = words;
            for (const auto &[qubit, term] : noise.on_inputs()) {
                rows.x0 = set.x_row(qubit).data();
                rows.z0 = set.z_row(qubit).data();
                total += undetected_rate(undetected_pairs(rows, std::make_integer_sequence<PauliLetter, 4>{}), {&term, 1});
            }
        }
        sums[r] = total;
    });
    double total = -0.0;
    for (double range_sum : sums) total += range_sum;
    return total;
}

}  // namespace checkpicker
