// The error generators of noise models that keep the circuit's gate order, grouped by the gate whose
// output wires carry them, so that one sweep over the gates judges each from the observables' letters
// on that gate's wires alone, without a wire table or a call per generator.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/noise/noise_model.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

// A generator on the output wires of one gate: its letter on operand 0 and on operand 1 (0 for none;
// a one-qubit gate has operand 0 only), its rate, and its number in the order in which the
// expansion of the models hands the generators over.
struct GateTerm {
    PauliLetter first;
    PauliLetter second;
    double rate;
    uint64_t generator;
};

class GateNoise {
   public:
    // The generators of every model, or none when a model re-orders the circuit (layered noise).
    // Throws what the expansion of the models into generators throws.
    static std::optional<GateNoise> of(const std::vector<UNoiseModel> &models, const CliffordCircuit &circuit);

    size_t model_count() const { return models_.size(); }
    // Every model's generators.
    uint64_t generator_count() const { return generator_count_; }
    // The rate of model m when it places the 15 non-identity letter pairs on the output wires of
    // every two-qubit gate, all at that rate (uniform depolarizing); none otherwise.
    std::optional<double> every_pair_rate(size_t m) const { return models_[m].every_pair_rate; }
    // For such a model: the number of its generator with letters a and b (not both identities) on
    // the two-qubit gate preceded by `earlier` two-qubit gates.
    uint64_t every_pair_generator(size_t m, uint64_t earlier, PauliLetter a, PauliLetter b) const {
        return models_[m].first_generator + 15 * earlier + 4 * a + b - 1;
    }

    // For gate g, in model order: calls every_pair(m) for each model m with an every-pair rate
    // when the gate is a two-qubit gate, and listed(terms) for every other model with generators
    // after the gate.
    template <class EveryPair, class Listed>
    void for_each_on_gate(uint64_t g, bool two_qubit, EveryPair &&every_pair, Listed &&listed) const {
        for (size_t m = 0; m < models_.size(); ++m) {
            const Model &model = models_[m];
            if (model.every_pair_rate) {
                if (two_qubit) every_pair(m);
            } else if (!model.offsets.empty() && model.offsets[g] != model.offsets[g + 1]) {
                listed(std::span<const GateTerm>(model.terms.data() + model.offsets[g],
                                                 model.offsets[g + 1] - model.offsets[g]));
            }
        }
    }
    // The one-qubit gates with generators after them, ascending; every other gate with generators is a
    // two-qubit gate.
    const std::vector<uint64_t> &one_qubit_gates_with_generators() const { return one_qubit_gates_; }
    // The generators on the input wire of each qubit, as (qubit, generator), in model order.
    const std::vector<std::pair<uint64_t, GateTerm>> &on_inputs() const { return on_inputs_; }

   private:
    struct Model {
        std::optional<double> every_pair_rate;
        uint64_t first_generator;
        // Without one: the terms of gate g at [offsets[g], offsets[g + 1]) (no offsets: none).
        std::vector<uint64_t> offsets;
        std::vector<GateTerm> terms;
    };

    std::vector<Model> models_;
    std::vector<std::pair<uint64_t, GateTerm>> on_inputs_;
    std::vector<uint64_t> one_qubit_gates_;
    uint64_t generator_count_ = 0;
};

}  // namespace checkpicker
