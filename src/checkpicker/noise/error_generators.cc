#include "checkpicker/noise/error_generators.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "checkpicker/circuit/scheduling.h"
#include "checkpicker/circuit/wire_queries.h"
#include "checkpicker/noise/layered_inference.h"
#include "checkpicker/noise/median_fallback.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

namespace {

// The generator with letter `first` after gate g at position 0 and `second` at position 1.
ErrorGenerator two_qubit_generator(uint64_t g, PauliLetter first, PauliLetter second, double rate) {
    SparsePauli pauli;
    pauli.update(Wire::after_gate(g, 0), first);
    pauli.update(Wire::after_gate(g, 1), second);
    return {std::move(pauli), rate};
}

ErrorGenerator one_wire_generator(const Wire &wire, PauliLetter letter, double rate) {
    SparsePauli pauli;
    pauli.update(wire, letter);
    return {std::move(pauli), rate};
}

// Gate-wise letter codes are stored as the caller gave them; only 0..3 name a letter.
PauliLetter gate_wise_letter(uint8_t code) {
    if (code > 3) {
        throw FatalError("Unknown Pauli letter code " + std::to_string(code) + " in a gate-wise noise model");
    }
    return code;
}

std::vector<ErrorGenerator> uniform_depolarizing_generators(const UniformDepolarizing &model,
                                                            const CliffordCircuit &circuit) {
    const double rate = std::log(1 + model.strength * (-4.0) / 15.0) * (-0.25);
    std::vector<ErrorGenerator> generators;
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        poll_cancellation();
        if (!circuit.gates[g].is_two_qubit()) {
            continue;
        }
        for (PauliLetter a = 0; a < 4; ++a) {
            for (PauliLetter b = 0; b < 4; ++b) {
                if (a != 0 || b != 0) {
                    generators.push_back(two_qubit_generator(g, a, b, rate));
                }
            }
        }
    }
    return generators;
}

std::vector<ErrorGenerator> gate_wise_generators(const GateWise &model, const CliffordCircuit &circuit) {
    const std::vector<GateWiseTerm> fallback = gate_wise_fallback(model);
    std::vector<ErrorGenerator> generators;
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        poll_cancellation();
        const CliffordGate &gate = circuit.gates[g];
        if (!gate.is_two_qubit()) {
            continue;
        }
        auto channel = model.channels.find({gate.first, gate.second});
        const std::vector<GateWiseTerm> &terms = channel == model.channels.end() ? fallback : channel->second;
        for (const GateWiseTerm &term : terms) {
            const PauliLetter first = gate_wise_letter(term.letters.first);
            const PauliLetter second = gate_wise_letter(term.letters.second);
            generators.push_back(two_qubit_generator(g, first, second, term.rate));
        }
    }
    return generators;
}

// Depolarizing noise on every wire that waits after a two-qubit gate, growing with the wait.
std::vector<ErrorGenerator> idling_generators(const Idling &model, const CliffordCircuit &circuit) {
    const std::unordered_map<Wire, double> delays = get_alap_delays(circuit);
    std::vector<ErrorGenerator> generators;
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        poll_cancellation();
        if (!circuit.gates[g].is_two_qubit()) {
            continue;
        }
        for (uint64_t k = 0; k < 2; ++k) {
            const Wire wire = Wire::after_gate(g, k);
            auto delay = delays.find(wire);
            const double t = delay == delays.end() ? 0.0 : delay->second;
            if (t > 0.0) {
                const double probability = 1 - std::exp((-t) / model.decay_rate);
                const double rate = std::log(1 + (probability * (-4.0)) / 3.0) * (-0.25);
                for (PauliLetter letter = 1; letter <= 3; ++letter) {
                    generators.push_back(one_wire_generator(wire, letter, rate));
                }
            }
        }
    }
    return generators;
}

// An X on the last wire of every qubit: a flipped final readout.
std::vector<ErrorGenerator> readout_generators(const Readout &model, const CliffordCircuit &circuit) {
    const double rate = std::log(1.0 - (model.error_rate + model.error_rate)) * (-0.5);
    std::vector<ErrorGenerator> generators;
    reserve_checked(generators, circuit.nqubits, "readout error generators");
    for (uint64_t q = 0; q < circuit.nqubits; ++q) {
        poll_cancellation();
        generators.push_back(one_wire_generator(get_last_wire(circuit, q), 1, rate));
    }
    return generators;
}

// The terms of every layer whose key lists its pairs in sorted order, placed on the wires that enter
// the layer in the layered circuit, which is returned with the origin of each of its gates.
NoiseExpansion layered_generators(const Layered &model, const CliffordCircuit &circuit) {
    const uint64_t n = circuit.nqubits;
    const LayerMap augmented = augmented_layers(model, circuit);
    KnownLayers layer_types;
    for (const auto &[key, terms] : augmented) {
        layer_types.emplace_back(key.begin(), key.end());
    }

    NoiseExpansion expansion{{}, {n, {}}, std::vector<GateOrigin>{}};
    // The wire each qubit is on, for the qubits a gate has moved off their input wire.
    std::unordered_map<uint64_t, Wire> moved;
    const auto current = [&](uint64_t qubit) {
        const auto found = moved.find(qubit);
        return found == moved.end() ? Wire::input(qubit) : found->second;
    };
    for (const LayerBlock &block : get_layered_circuit(circuit, layer_types)) {
        poll_cancellation();
        if (block.layer_type) {
            const EdgeSet &type = at(layer_types, *block.layer_type);
            const auto channel = augmented.find(LayerKey(type.begin(), type.end()));
            if (channel != augmented.end()) {
                for (const LayeredTerm &term : channel->second) {
                    SparsePauli pauli;
                    for (const auto &[qubit, letter] : term_letters(term.pauli, n)) {
                        pauli.update(current(qubit), letter);
                    }
                    expansion.generators.push_back({std::move(pauli), term.rate});
                }
            }
        }
        for (size_t i = 0; i < block.circuit.gates.size(); ++i) {
            const CliffordGate &gate = block.circuit.gates[i];
            const uint64_t m = expansion.circuit.gates.size();
            for (uint64_t k = 0; k < gate.arity(); ++k) {
                check_index(gate.qubit_at(k), n);
                moved.insert_or_assign(gate.qubit_at(k), Wire::after_gate(m, k));
            }
            expansion.circuit.gates.push_back(gate);
            expansion.origins->push_back(block.origins[i]);
        }
    }
    return expansion;
}

}  // namespace

NoiseExpansion get_generators(const UNoiseModel &model, const CliffordCircuit &circuit) {
    struct Expand {
        const CliffordCircuit &circuit;

        NoiseExpansion unchanged(std::vector<ErrorGenerator> generators) const {
            return {std::move(generators), circuit, std::nullopt};
        }
        NoiseExpansion operator()(const UniformDepolarizing &kind) const {
            return unchanged(uniform_depolarizing_generators(kind, circuit));
        }
        NoiseExpansion operator()(const GateWise &kind) const { return unchanged(gate_wise_generators(kind, circuit)); }
        NoiseExpansion operator()(const Layered &kind) const { return layered_generators(kind, circuit); }
        NoiseExpansion operator()(const Readout &kind) const { return unchanged(readout_generators(kind, circuit)); }
        NoiseExpansion operator()(const Idling &kind) const { return unchanged(idling_generators(kind, circuit)); }
    };
    return std::visit(Expand{circuit}, model.model);
}

}  // namespace checkpicker
