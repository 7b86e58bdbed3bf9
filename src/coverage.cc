/*
 * Coverage collects three operator lists (check operators from ancillas, stabilizer rows, and Z
 * operators on measured qubits) and scores them against the error generators that its noise models
 * produce. set_check_cumulants and set_logical_cumulants append to these lists, so repeated calls
 * add to them rather than replace them. flip_masks turns the three lists into wire masks and pairs
 * them with the generators. gamma_apx, balanced_gamma_apx and approximate_psr_ler each rebuild
 * those masks on every call.
 */
#include "src/coverage.h"

#include <cmath>
#include <set>

#include "src/flip_masks.h"
#include "src/shot_sampler.h"

namespace checkpicker {

// Only pointers to the circuit and the noise models are kept, so both must outlive the Coverage.
Coverage::Coverage(const CliffordCircuit &circuit, const std::vector<UNoiseModel> &noise_models)
    : circuit_(&circuit), noise_models_(&noise_models), propagator_(circuit) {}

void Coverage::set_check_cumulants(const std::vector<uint64_t> &ancillas, const QubitLists &virtual_zs) {
    for (BitVector &check : propagator_.check_operators(ancillas, virtual_zs)) {
        checks_.push_back(std::move(check));
    }
}

void Coverage::set_logical_cumulants(const BitMatrix &stabilizers, const std::vector<uint64_t> &measured_qubits) {
    stabilizers_.insert(stabilizers_.end(), stabilizers.begin(), stabilizers.end());
    // Measured qubits take the same path as check ancillas, but with no virtual Zs.
    for (BitVector &z : propagator_.check_operators(measured_qubits, std::nullopt)) {
        measured_.push_back(std::move(z));
    }
}

std::vector<ErrorGenerator> Coverage::get_generator_errors() const {
    std::vector<ErrorGenerator> generators;
    // Each model is expanded against the circuit returned by the one before it, so the order of
    // noise_models_ matters; the copy leaves *circuit_ as it was.
    CliffordCircuit working = *circuit_;
    for (const UNoiseModel &model : *noise_models_) {
        NoiseExpansion expansion = get_generators(model, working);
        generators.insert(generators.end(), std::make_move_iterator(expansion.generators.begin()),
                          std::make_move_iterator(expansion.generators.end()));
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

double Coverage::gamma_apx() const {
    const FlipMasks masks = flip_masks();
    // Sums the rates of generators that flip no check but do flip a logical. With none, the result
    // is exp(0) = 1; with rates 0.01 and 0.02, total is 0.03 and the result is exp(0.06) ≈ 1.062.
    double total = -0.0;
    for (size_t g = 0; g < masks.size(); ++g) {
        if (!any_bit(masks.check_flips(g)) && any_bit(masks.logical_flips(g))) {
            total += masks.rate(g);
        }
    }
    return std::exp(2 * total);
}

double Coverage::balanced_gamma_apx() const {
    const FlipMasks masks = flip_masks();
    // The set merges generators that touch the same checks, so the score counts distinct touch
    // patterns: ten generators with one shared pattern give 1, and no generators give 0.
    std::set<std::vector<uint64_t>> patterns;
    for (size_t g = 0; g < masks.size(); ++g) {
        MaskSpan touched = masks.check_touches(g);
        patterns.emplace(touched.begin(), touched.end());
    }
    return static_cast<double>(patterns.size());
}

std::pair<double, double> Coverage::approximate_psr_ler(uint64_t nshots) const {
    return sample_post_selection(flip_masks(), nshots);
}

}  // namespace checkpicker
