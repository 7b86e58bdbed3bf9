#include "checkpicker/evaluation/check_coverage.h"

#include <cmath>
#include <optional>
#include <set>

#include "checkpicker/evaluation/flip_masks.h"
#include "checkpicker/evaluation/shot_sampler.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/errors.h"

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

std::vector<ErrorGenerator> Coverage::get_generator_errors() const {
    std::vector<ErrorGenerator> generators;
    CliffordCircuit working = *circuit_;
    // Where the gates of the working circuit come from in the evaluated one; absent while it is the same.
    std::optional<std::vector<GateOrigin>> origins;
    for (const UNoiseModel &model : *noise_models_) {
        NoiseExpansion expansion = get_generators(model, working);
        if (expansion.origins) {
            origins = compose(origins, *expansion.origins);
        }
        for (ErrorGenerator &generator : expansion.generators) {
            poll_cancellation();
            if (origins) {
                // Wires map one to one, so the order of the entries does not matter.
                SparsePauli translated;
                for (const auto &[wire, letter] : generator.pauli) {
                    translated.update(original_wire(wire, *origins), letter);
                }
                generator.pauli = std::move(translated);
            }
            generators.push_back(std::move(generator));
        }
        working = std::move(expansion.circuit);
    }
    return generators;
}

FlipMasks Coverage::flip_masks() const {
    const WireMasks checks = propagator_.get_wire_masks(checks_, true);
    const WireMasks stabilizers = propagator_.get_wire_masks(stabilizers_, false);
    const WireMasks measured = propagator_.get_wire_masks(measured_, true);
    return FlipMasks(get_generator_errors(), checks, {&stabilizers, &measured});
}

double Coverage::gamma_apx() const { return std::exp(log_gamma_apx()); }

double Coverage::log_gamma_apx() const {
    const FlipMasks masks = flip_masks();
    double total = -0.0;
    for (size_t g = 0; g < masks.size(); ++g) {
        if (g % 4096 == 0) {
            poll_cancellation();  // a few nanoseconds per generator
        }
        if (!any_bit(masks.check_flips(g)) && any_bit(masks.logical_flips(g))) {
            total += masks.rate(g);
        }
    }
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
    return sample_post_selection(flip_masks(), nshots, seed);
}

}  // namespace checkpicker
