/*
 * Expands each kind of noise model into error generators, each a sparse Pauli on circuit wires
 * together with a rate, placed after two-qubit gates, on idle wires, or on final readouts.
 * get_generators visits the model's variant and returns the generators along with the circuit it
 * was given; layered noise throws instead. Each kind turns its probability into a rate with its
 * own logarithmic formula. Gate-wise models look up each gate's qubit pair and, when it is absent,
 * use a fallback channel of per-letter-pair medians over all keys.
 */
#include "src/noise_model.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "core/errors.h"
#include "src/scheduling.h"
#include "src/utils.h"

namespace checkpicker {

// The models are taken by value so that a caller can move its vector in, and each one is moved
// into its wrapper.
std::vector<UNoiseModel> to_unoise_models(std::vector<NoiseModel> models) {
    std::vector<UNoiseModel> converted;
    converted.reserve(models.size());
    for (NoiseModel &model : models) {
        converted.push_back({std::move(model)});
    }
    return converted;
}

// Returns the median only when it is positive; an empty input or a median of zero, below zero or
// NaN gives nullopt.
std::optional<double> retained_median(std::vector<double> values) {
    if (values.empty()) {
        return std::nullopt;
    }
    // A strict weak order even with not-a-numbers (plain less-than is not one), which go last.
    std::sort(values.begin(), values.end(),
              [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    const size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) * 0.5;
    if (median > 0.0) {
        return median;
    }
    return std::nullopt;
}

namespace {

// The generator with letter `first` after gate g at position 0 and `second` at position 1.
ErrorGenerator two_qubit_generator(uint64_t g, PauliLetter first, PauliLetter second, double rate) {
    SparsePauli pauli;
    // Position 0 and position 1 are the two output wires of gate g.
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
    // Rejected codes throw only when some two-qubit gate actually uses the channel that holds
    // them.
    if (code > 3) {
        throw FatalError("Unknown Pauli letter code " + std::to_string(code) + " in a gate-wise noise model");
    }
    return code;
}

std::vector<ErrorGenerator> uniform_depolarizing_generators(const UniformDepolarizing &model,
                                                            const CliffordCircuit &circuit) {
    // Example: strength 0.15 gives ln(1 − 0.04) × −0.25 ≈ 0.0102, and each of the 15 non-identity
    // letter pairs on the gate gets that rate.
    const double rate = std::log(1 + model.strength * (-4.0) / 15.0) * (-0.25);
    std::vector<ErrorGenerator> generators;
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        if (!circuit.gates[g].is_two_qubit()) {
            continue;
        }
        for (PauliLetter a = 0; a < 4; ++a) {
            for (PauliLetter b = 0; b < 4; ++b) {
                // Skips the identity pair, so every two-qubit gate yields exactly 15 generators.
                if (a != 0 || b != 0) {
                    generators.push_back(two_qubit_generator(g, a, b, rate));
                }
            }
        }
    }
    return generators;
}

// The channel of gates without a key of their own: per letter pair, the median over all keys of
// the key's summed rate for that pair. Pairs come in ascending order, so every gate sees one order.
std::vector<GateWiseTerm> gate_wise_fallback(const GateWise &model) {
    std::set<LetterPair> pairs;
    for (const auto &[key, terms] : model.channels) {
        for (const GateWiseTerm &term : terms) {
            pairs.insert(term.letters);
        }
    }
    std::vector<GateWiseTerm> channel;
    for (const LetterPair &pair : pairs) {
        std::vector<double> values;
        // Every key contributes a sum, and that sum is 0 when the key lacks the pair. Example:
        // sums {0.02, 0.04, 0} give a median of 0.02, while a pair present under only one of three
        // keys gets a median of 0 and is dropped.
        for (const auto &[key, terms] : model.channels) {
            double sum = 0.0;
            for (const GateWiseTerm &term : terms) {
                if (term.letters == pair) {
                    sum += term.rate;
                }
            }
            values.push_back(sum);
        }
        if (std::optional<double> median = retained_median(std::move(values))) {
            channel.push_back({pair, *median});
        }
    }
    return channel;
}

std::vector<ErrorGenerator> gate_wise_generators(const GateWise &model, const CliffordCircuit &circuit) {
    const std::vector<GateWiseTerm> fallback = gate_wise_fallback(model);
    std::vector<ErrorGenerator> generators;
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        const CliffordGate &gate = circuit.gates[g];
        if (!gate.is_two_qubit()) {
            continue;
        }
        // Only two-qubit gates reach this lookup; a pair with no entry uses the fallback channel.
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
    // Wires that are missing from the delay map count as a zero wait and get no generators.
    const std::unordered_map<Wire, double> delays = get_alap_delays(circuit);
    std::vector<ErrorGenerator> generators;
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        if (!circuit.gates[g].is_two_qubit()) {
            continue;
        }
        for (uint64_t k = 0; k < 2; ++k) {
            const Wire wire = Wire::after_gate(g, k);
            auto delay = delays.find(wire);
            const double t = delay == delays.end() ? 0.0 : delay->second;
            if (t > 0.0) {
                // The idle probability grows with the wait: p = 1 − exp(−t / decay_rate). Example:
                // p = 0.03 gives rate ln(1 − 0.04) × −0.25 ≈ 0.0102 for each of letters 1 to 3.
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
    // Example: an error rate of 0.01 gives ln(0.98) × −0.5 ≈ 0.0101, applied as letter 1 on the
    // qubit's last wire.
    const double rate = std::log(1.0 - (model.error_rate + model.error_rate)) * (-0.5);
    std::vector<ErrorGenerator> generators;
    for (uint64_t q = 0; q < circuit.nqubits; ++q) {
        generators.push_back(one_wire_generator(get_last_wire(circuit, q), 1, rate));
    }
    return generators;
}

}  // namespace

NoiseExpansion get_generators(const UNoiseModel &model, const CliffordCircuit &circuit) {
    struct Expand {
        const CliffordCircuit &circuit;

        std::vector<ErrorGenerator> operator()(const UniformDepolarizing &kind) const {
            return uniform_depolarizing_generators(kind, circuit);
        }
        std::vector<ErrorGenerator> operator()(const GateWise &kind) const {
            return gate_wise_generators(kind, circuit);
        }
        std::vector<ErrorGenerator> operator()(const Layered &) const {
            throw FatalError("Layered noise is not available yet");
        }
        std::vector<ErrorGenerator> operator()(const Readout &kind) const { return readout_generators(kind, circuit); }
        std::vector<ErrorGenerator> operator()(const Idling &kind) const { return idling_generators(kind, circuit); }
    };
    // The circuit is returned unchanged, because none of the expansions in this file alter it.
    return {std::visit(Expand{circuit}, model.model), circuit};
}

}  // namespace checkpicker
