#include "checkpicker/evaluation/undetected_rate.h"

#include <algorithm>
#include <array>
#include <optional>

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

// For each pair of letters (4 a + b) on a gate's two output wires, whether it flips some check and
// whether it flips some logical observable. A letter meets the observables' rows as a flip mask:
// X their Z bits, Z their X bits, Y both.
struct PairFlips {
    std::array<uint64_t, 16> detected{};
    std::array<uint64_t, 16> logical{};

    PairFlips(const uint64_t *x0, const uint64_t *z0, const uint64_t *x1, const uint64_t *z1, size_t words,
              const uint64_t *checks, const uint64_t *logicals) {
        for (size_t w = 0; w < words; ++w) {
            const std::array<uint64_t, 4> first{0, z0[w], z0[w] ^ x0[w], x0[w]};
            const std::array<uint64_t, 4> second{0, z1[w], z1[w] ^ x1[w], x1[w]};
            for (size_t a = 0; a < 4; ++a) {
                for (size_t b = 0; b < 4; ++b) {
                    const uint64_t flips = first[a] ^ second[b];
                    detected[4 * a + b] |= flips & checks[w];
                    logical[4 * a + b] |= flips & logicals[w];
                }
            }
        }
    }

    // The summed rate of the terms that flip a logical and no check.
    double undetected(std::span<const GateTerm> terms) const {
        double total = -0.0;
        for (const GateTerm &term : terms) {
            const size_t pair = 4 * term.first + term.second;
            if (detected[pair] == 0 && logical[pair] != 0) total += term.rate;
        }
        return total;
    }
};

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
        double total = -0.0;
        for (uint64_t g = range_begin(r + 1); g > range_begin(r); --g) {
            if (g % gates_between_polls == 0) poll_cancellation();
            const CliffordGate &gate = gates[g - 1];
            const bool two_qubit = gate.is_two_qubit();
            std::optional<PairFlips> flips;  // formed for the first model with generators here
            noise.for_each_on_gate(g - 1, two_qubit, [&](std::span<const GateTerm> terms) {
                if (!flips) {
                    flips.emplace(set.x_row(gate.first).data(), set.z_row(gate.first).data(),
                                  two_qubit ? set.x_row(gate.second).data() : no_letter.data(),
                                  two_qubit ? set.z_row(gate.second).data() : no_letter.data(), words,
                                  check_bits_.data(), logical_bits_.data());
                }
                total += flips->undetected(terms);
            });
            conjugate_with_inverse(set, gate);
        }
        if (r == 0) {
            for (const auto &[qubit, term] : noise.on_inputs()) {
                const PairFlips flips(set.x_row(qubit).data(), set.z_row(qubit).data(), no_letter.data(),
                                      no_letter.data(), words, check_bits_.data(), input_logical_bits_.data());
                total += flips.undetected({&term, 1});
            }
        }
        sums[r] = total;
    });
    double total = -0.0;
    for (double range_sum : sums) total += range_sum;
    return total;
}

}  // namespace checkpicker
