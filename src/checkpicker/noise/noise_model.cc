#include "checkpicker/noise/noise_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/circuit/scheduling.h"
#include "checkpicker/circuit/wire_queries.h"

namespace checkpicker {

std::vector<UNoiseModel> to_unoise_models(std::vector<NoiseModel> models) {
    std::vector<UNoiseModel> converted;
    converted.reserve(models.size());
    for (NoiseModel &model : models) {
        converted.push_back({std::move(model)});
    }
    return converted;
}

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

using LayerKey = std::vector<QubitPair>;
using LayerMap = std::map<LayerKey, std::vector<LayeredTerm>>;
// Summed rates per letter pair of the terms of one layer that act on exactly one qubit pair.
using Marginal = std::map<LetterPair, double>;

// The letters of a Pauli string on qubits below n, by increasing qubit. Character i (a Unicode
// scalar value, the text being UTF-8) speaks about qubit i; only upper-case X, Y, Z are letters.
std::vector<std::pair<uint64_t, PauliLetter>> read_pauli_string(const std::string &text, uint64_t n) {
    std::vector<std::pair<uint64_t, PauliLetter>> letters;
    uint64_t qubit = 0;
    for (const unsigned char byte : text) {
        if ((byte & 0xC0) == 0x80) {
            continue;  // continues the previous character
        }
        if (qubit == n) {
            break;
        }
        const size_t letter = std::string_view("XYZ").find(static_cast<char>(byte));
        if (letter != std::string_view::npos) {
            letters.emplace_back(qubit, static_cast<PauliLetter>(letter + 1));
        }
        ++qubit;
    }
    return letters;
}

// Per qubit pair, the marginal of every layer that has two-letter terms on exactly that pair.
std::map<QubitPair, std::vector<Marginal>> edge_marginals(const LayerMap &layers, uint64_t n) {
    std::map<QubitPair, std::vector<Marginal>> marginals;
    for (const auto &[key, terms] : layers) {
        std::map<QubitPair, Marginal> layer_marginals;
        for (const LayeredTerm &term : terms) {
            const auto letters = read_pauli_string(term.pauli, n);
            if (letters.size() == 2) {
                const auto &[i, li] = letters[0];
                const auto &[j, lj] = letters[1];
                layer_marginals[{i, j}][{li, lj}] += term.rate;
            }
        }
        for (auto &[pair, marginal] : layer_marginals) {
            marginals[pair].push_back(std::move(marginal));
        }
    }
    return marginals;
}

// The channel of a gate pair (a, b) without a layer of its own: per letter pair, the median over
// the given marginals, as n-character strings with letters on a and b only.
std::vector<LayeredTerm> inferred_channel(const std::vector<const Marginal *> &marginals, uint64_t a, uint64_t b,
                                          uint64_t n) {
    std::set<LetterPair> letter_pairs;
    for (const Marginal *marginal : marginals) {
        for (const auto &[letters, rate] : *marginal) {
            letter_pairs.insert(letters);
        }
    }
    std::vector<LayeredTerm> channel;
    for (const LetterPair &letters : letter_pairs) {
        std::vector<double> values;
        for (const Marginal *marginal : marginals) {
            const auto entry = marginal->find(letters);
            values.push_back(entry == marginal->end() ? 0.0 : entry->second);
        }
        if (std::optional<double> median = retained_median(std::move(values))) {
            // Characters past the string's end read as the identity, so it stops after the last letter.
            check_index(a, n);
            check_index(b, n);
            std::string pauli(std::max(a, b) + 1, 'I');
            pauli[a] = "IXYZ"[letters.first];
            pauli[b] = "IXYZ"[letters.second];
            channel.push_back({std::move(pauli), *median});
        }
    }
    return channel;
}

// The model's layers, plus a single-pair layer with an inferred channel for every pair of qubits
// that carries a two-qubit gate and has no single-pair key. Keys and letter pairs are visited in
// sorted order, so no result depends on hash iteration order.
LayerMap augmented_layers(const Layered &model, const CliffordCircuit &circuit) {
    const uint64_t n = circuit.nqubits;
    LayerMap augmented(model.layers.begin(), model.layers.end());
    std::set<QubitPair> single_pair_keys;
    for (const auto &[key, terms] : augmented) {
        if (key.size() == 1) {
            single_pair_keys.insert(std::minmax(key[0].first, key[0].second));
        }
    }
    const std::map<QubitPair, std::vector<Marginal>> marginals = edge_marginals(augmented, n);

    std::set<QubitPair> gate_pairs;
    for (const CliffordGate &gate : circuit.gates) {
        if (gate.is_two_qubit()) {
            gate_pairs.insert(std::minmax(gate.first, gate.second));
        }
    }
    std::vector<const Marginal *> every_marginal;
    for (const auto &[pair, pair_marginals] : marginals) {
        for (const Marginal &marginal : pair_marginals) {
            every_marginal.push_back(&marginal);
        }
    }
    for (const QubitPair &pair : gate_pairs) {
        if (single_pair_keys.contains(pair)) {
            continue;
        }
        // The pair's own marginals when some layer has two-letter terms on it, all of them otherwise.
        const auto own = marginals.find(pair);
        std::vector<const Marginal *> sources;
        if (own == marginals.end()) {
            sources = every_marginal;
        } else {
            for (const Marginal &marginal : own->second) {
                sources.push_back(&marginal);
            }
        }
        augmented.emplace(LayerKey{pair}, inferred_channel(sources, pair.first, pair.second, n));
    }
    return augmented;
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
                    for (const auto &[qubit, letter] : read_pauli_string(term.pauli, n)) {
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
        NoiseExpansion operator()(const GateWise &kind) const {
            return unchanged(gate_wise_generators(kind, circuit));
        }
        NoiseExpansion operator()(const Layered &kind) const { return layered_generators(kind, circuit); }
        NoiseExpansion operator()(const Readout &kind) const { return unchanged(readout_generators(kind, circuit)); }
        NoiseExpansion operator()(const Idling &kind) const { return unchanged(idling_generators(kind, circuit)); }
    };
    return std::visit(Expand{circuit}, model.model);
}

}  // namespace checkpicker
