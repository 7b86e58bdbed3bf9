#include "checkpicker/evaluation/undetected_rate.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <optional>
#include <thread>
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
                               const std::vector<BitVector> &stabilizers, const std::vector<uint64_t> &measured_qubits)
    : circuit_(&circuit),
      at_output_(PauliSet::new_empty(circuit.nqubits, checks.size() + stabilizers.size() + measured_qubits.size())) {
    const uint64_t logicals_begin = checks.size();
    const uint64_t measured_begin = logicals_begin + stabilizers.size();
    const uint64_t end = measured_begin + measured_qubits.size();
    at_output_.set_columns(0, checks);
    at_output_.set_columns(logicals_begin, carried_to_output(circuit, stabilizers));
    for (uint64_t i = 0; i < measured_qubits.size(); ++i) {
        at_output_.set_entry(measured_begin + i, measured_qubits[i], false, true);
    }
    const uint64_t words = at_output_.words_per_row();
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

    // The observables at the end of every range: item 0 of the loop carries them back from the
    // output and publishes each as it gets there, while item i > 0 sweeps range nranges - i once
    // its end is published. Items start in order, so the publisher runs before anyone waits for it.
    std::vector<std::optional<PauliSet>> at_end(nranges);
    at_end.back() = at_output_;
    std::atomic<uint64_t> published{1};  // the ends of the last `published` ranges
    std::atomic<bool> abandoned{false};  // the publisher stopped: nobody will get a range's end
    const auto publish_range_ends = [&] {
        try {
            PauliSet carried = at_output_;
            for (uint64_t r = nranges - 1; r > 0; --r) {
                for (uint64_t g = range_begin(r + 1); g > range_begin(r); --g) {
                    if (g % gates_between_polls == 0) poll_cancellation();
                    conjugate_with_inverse(carried, gates[g - 1]);
                }
                at_end[r - 1] = carried;
                published.store(nranges - r + 1, std::memory_order_release);
            }
        } catch (...) {
            abandoned.store(true);
            throw;
        }
    };

    const size_t words = at_output_.words_per_row();
    const std::vector<uint64_t> no_letter(words, 0);
    // Per range: the summed rate of the listed terms, and per model the every-pair generators counted.
    // -0.0 is the sum of no rates, which gives log gamma -0.0 when no generator counts, as before.
    std::vector<double> listed_sums(nranges, -0.0);
    std::vector<std::vector<uint64_t>> pair_counts(nranges, std::vector<uint64_t>(noise.model_count(), 0));
    WorkerPool::instance().for_each(nranges + 1, [&](size_t item, size_t) {
        if (item == 0) return publish_range_ends();
        const uint64_t r = nranges - item;
        while (published.load(std::memory_order_acquire) < nranges - r) {
            if (abandoned.load()) return;
            std::this_thread::yield();
        }
        PauliSet &set = *at_end[r];
        GateRows rows{nullptr, nullptr, no_letter.data(), no_letter.data(), words, check_words_, check_bits_.data(),
                      logical_bits_.data()};
        double listed = -0.0;
        std::vector<uint64_t> &counts = pair_counts[r];
        for (uint64_t g = range_begin(r + 1); g > range_begin(r); --g) {
            if (g % gates_between_polls == 0) poll_cancellation();
            const CliffordGate &gate = gates[g - 1];
            const bool two_qubit = gate.is_two_qubit();
            std::optional<uint16_t> pairs;  // judged for the first model with generators here
            const auto judged = [&] {
                if (!pairs) {
                    rows.x0 = set.x_row(gate.first).data();
                    rows.z0 = set.z_row(gate.first).data();
                    rows.x1 = two_qubit ? set.x_row(gate.second).data() : no_letter.data();
                    rows.z1 = two_qubit ? set.z_row(gate.second).data() : no_letter.data();
                    pairs = undetected_pairs(rows, std::make_integer_sequence<PauliLetter, 4>{});
                }
                return *pairs;
            };
            noise.for_each_on_gate(
                g - 1, two_qubit, [&](size_t m) { counts[m] += static_cast<uint64_t>(std::popcount(judged())); },
                [&](std::span<const GateTerm> terms) { listed += undetected_rate(judged(), terms); });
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
                listed += undetected_rate(undetected_pairs(rows, std::make_integer_sequence<PauliLetter, 4>{}),
                                          {&term, 1});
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
