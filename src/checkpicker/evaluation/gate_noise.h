// The error generators of noise models that keep the circuit's gate order, grouped by the gate whose
// output wires carry them, so that one sweep over the gates judges each from the observables' letters
// on that gate's wires alone, without a wire table or a call per generator.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/noise/noise_model.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

// A generator on the output wires of one gate: its letter on operand 0 and on operand 1 (0 for none;
// a one-qubit gate has operand 0 only), and its rate.
struct GateTerm {
    PauliLetter first;
    PauliLetter second;
    double rate;
};

class GateNoise {
   public:
    // The generators of every model, or none when a model re-orders the circuit (layered noise).
    // Throws what the expansion of the models into generators throws.
    static std::optional<GateNoise> of(const std::vector<UNoiseModel> &models, const CliffordCircuit &circuit);

    // Calls visit(terms) for each model that has generators after gate g, in model order.
    template <class Visit>
    void for_each_on_gate(uint64_t g, bool two_qubit, Visit &&visit) const {
        for (const Model &model : models_) {
            if (model.on_every_two_qubit_gate) {
                if (two_qubit) visit(std::span<const GateTerm>(*model.on_every_two_qubit_gate));
            } else if (!model.offsets.empty() && model.offsets[g] != model.offsets[g + 1]) {
                visit(std::span<const GateTerm>(model.terms.data() + model.offsets[g],
                                                model.offsets[g + 1] - model.offsets[g]));
            }
        }
    }
    // The generators on the input wire of each qubit, as (qubit, generator), in model order.
    const std::vector<std::pair<uint64_t, GateTerm>> &on_inputs() const { return on_inputs_; }

   private:
    struct Model {
        // The terms of every two-qubit gate, when they are the same for all (uniform depolarizing).
        std::optional<std::array<GateTerm, 15>> on_every_two_qubit_gate;
        // Otherwise those of gate g at [offsets[g], offsets[g + 1]) (no offsets: none on any gate).
        std::vector<uint64_t> offsets;
        std::vector<GateTerm> terms;
    };

    std::vector<Model> models_;
    std::vector<std::pair<uint64_t, GateTerm>> on_inputs_;
};

}  // namespace checkpicker
