#include "checkpicker/evaluation/check_coverage.h"

#include <array>
#include <cmath>
#include <optional>
#include <set>

#include "checkpicker/evaluation/flip_masks.h"
#include "checkpicker/evaluation/gate_flip_masks.h"
#include "checkpicker/evaluation/gate_noise.h"
#include "checkpicker/evaluation/gate_sweep.h"
#include "checkpicker/evaluation/shot_sampler.h"
#include "checkpicker/evaluation/undetected_rate.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/errors.h"
#include "checkpicker/util/worker_pool.h"

namespace checkpicker {

Coverage::Coverage(const CliffordCircuit &circuit, const std::vector<UNoiseModel> &noise_models)
    : circuit_(&circuit), noise_models_(&noise_models), propagator_(circuit) {}

void Coverage::set_check_cumulants(const std::vector<uint64_t> &ancillas, const QubitLists &virtual_zs) {
    for (BitVector &check : check_operators(circuit_->nqubits, ancillas, virtual_zs)) {
        checks_.push_back(std::move(check));
    }
}

void Coverage::set_logical_cumulants(const BitMatrix &stabilizers, const std::vector<uint64_t> &measured_qubits) {
    stabilizers_.insert(stabilizers_.end(), stabilizers.begin(), stabilizers.end());
    for (BitVector &z : check_operators(circuit_->nqubits, measured_qubits, std::nullopt)) {
        measured_.push_back(std::move(z));
    }
    measured_qubits_.insert(measured_qubits_.end(), measured_qubits.begin(), measured_qubits.end());
}

namespace {

// Where the gates of a re-ordered circuit come from in the evaluated one, given where they come from
// in the circuit that was re-ordered and where that one's gates come from (absent: nowhere else).
std::vector<GateOrigin> compose(const std::optional<std::vector<GateOrigin>> &earlier,
                                const std::vector<GateOrigin> &origins) {
    if (!earlier) {
        return origins;
    }
    std::vector<GateOrigin> composed;
    composed.reserve(origins.size());
    for (const GateOrigin &origin : origins) {
        const GateOrigin &before = at(*earlier, origin.gate);
        composed.push_back({before.gate, before.swapped != origin.swapped});
    }
    return composed;
}

// The same wire numbered by the evaluated circuit: a wire after a gate follows the gate to its
// original number, and its operand when the operands were swapped.
Wire original_wire(const Wire &wire, const std::vector<GateOrigin> &origins) {
    if (wire.is_input()) {
        return wire;
    }
    const GateOrigin &origin = at(origins, wire.gate());
    return Wire::after_gate(origin.gate, origin.swapped ? 1 - wire.position() : wire.position());
}

}  // namespace

void Coverage::for_each_generator(const GeneratorSink &sink) const {
    const CliffordCircuit *working = circuit_;
    // The circuit the last re-ordering model returned, and where its gates come from in the evaluated
    // one; both absent while the working circuit is the evaluated one.
    std::optional<CliffordCircuit> reordered;
    std::optional<std::vector<GateOrigin>> origins;
    std::vector<SparsePauli::Entry> translated;
    // Wires map one to one, so the translated entries stay distinct.
    const auto translate = [&](std::span<const SparsePauli::Entry> entries, double rate) {
        translated.clear();
        for (const auto &[wire, letter] : entries) {
            translated.emplace_back(original_wire(wire, *origins), letter);
        }
        sink(translated, rate);
    };
    uint64_t handed = 0;
    const GeneratorSink polling = [&](std::span<const SparsePauli::Entry> entries, double rate) {
        if (++handed % 4096 == 0) {
            poll_cancellation();  // a generator costs tens of nanoseconds
        }
        if (origins) {
            translate(entries, rate);
        } else {
            sink(entries, rate);
        }
    };
    for (const UNoiseModel &model : *noise_models_) {
        if (!reorders_circuit(model)) {
            expand_generators(model, *working, polling);
            continue;
        }
        // The generators' wires are known only once the re-ordered circuit is complete.
        NoiseExpansion expansion = get_generators(model, *working);
        origins = compose(origins, *expansion.origins);
        reordered = std::move(expansion.circuit);
        working = &*reordered;
        for (const ErrorGenerator &generator : expansion.generators) {
            const std::vector<SparsePauli::Entry> entries(generator.pauli.begin(), generator.pauli.end());
            polling(entries, generator.rate);
        }
    }
}

std::vector<ErrorGenerator> Coverage::get_generator_errors() const {
    std::vector<ErrorGenerator> generators;
    for_each_generator([&](std::span<const SparsePauli::Entry> entries, double rate) {
        SparsePauli pauli;
        for (const auto &[wire, letter] : entries) {
            pauli.update(wire, letter);
        }
        generators.push_back({std::move(pauli), rate});
    });
    return generators;
}

FlipCompiler Coverage::flip_compiler() const {
    // Three independent sweeps over the circuit, one per worker.
    const std::array<std::pair<const std::vector<BitVector> *, bool>, 3> sets{
        {{&checks_, true}, {&stabilizers_, false}, {&measured_, true}}};
    std::array<std::optional<WireMasks>, 3> masks;
    WorkerPool::instance().for_each(sets.size(), [&](size_t i, size_t) {
        masks[i].emplace(propagator_.get_wire_masks(*sets[i].first, sets[i].second));
    });
    return FlipCompiler(*masks[0], {&*masks[1], &*masks[2]});
}

FlipMasks Coverage::flip_masks() const { return flip_masks(true); }

FlipMasks Coverage::flip_masks(bool with_touches) const {
    if (const std::optional<GateSweep> sweep = gate_sweep()) {
        if (const std::optional<GateNoise> noise = GateNoise::of(*noise_models_, *circuit_)) {
            return gate_flip_masks(*sweep, *noise, with_touches);
        }
    }
    return wire_flip_masks();
}

std::optional<GateSweep> Coverage::gate_sweep() const {
    if (checks_.empty() && stabilizers_.empty() && measured_qubits_.empty()) {
        return std::nullopt;
    }
    return GateSweep(*circuit_, checks_, stabilizers_, measured_qubits_);
}

FlipMasks Coverage::wire_flip_masks() const {
    const FlipCompiler compiler = flip_compiler();
    return FlipMasks(compiler, [&](const GeneratorSink &sink) { for_each_generator(sink); });
}

double Coverage::gamma_apx() const { return std::exp(log_gamma_apx()); }

double Coverage::log_gamma_apx() const {
    // Noise that keeps the gate order is judged gate by gate in one sweep; other noise through the
    // flip masks of every wire.
    if (const std::optional<GateSweep> sweep = gate_sweep()) {
        if (const std::optional<GateNoise> noise = GateNoise::of(*noise_models_, *circuit_)) {
            return 2 * undetected_logical_rate(*sweep, *noise);
        }
    }
    const FlipCompiler compiler = flip_compiler();
    std::vector<uint64_t> check_flips(compiler.check_words()), logical_flips(compiler.logical_words());
    // Summed in generator order, one generator at a time: nothing is kept per generator.
    double total = -0.0;
    for_each_generator([&](std::span<const SparsePauli::Entry> entries, double rate) {
        compiler.compile(entries, check_flips.data(), nullptr, logical_flips.data());
        if (!any_bit(check_flips) && any_bit(logical_flips)) {
            total += rate;
        }
    });
    return 2 * total;
}

double Coverage::balanced_gamma_apx() const {
    const FlipMasks masks = flip_masks();
    std::set<std::vector<uint64_t>> patterns;
    for (size_t g = 0; g < masks.size(); ++g) {
        poll_cancellation();
        MaskSpan touched = masks.check_touches(g);
        patterns.emplace(touched.begin(), touched.end());
    }
    return static_cast<double>(patterns.size());
}

std::pair<double, double> Coverage::approximate_psr_ler(uint64_t nshots, std::optional<uint64_t> seed) const {
    return sample_counts(nshots, seed).rates();
}

PostSelectionCounts Coverage::sample_counts(uint64_t nshots, std::optional<uint64_t> seed) const {
    return sample_post_selection(flip_masks(false), nshots, seed);
}

}  // namespace checkpicker
