// Noise model descriptions: one source of hardware errors each, independent of any circuit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/circuit/layers.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

using QubitPair = std::pair<uint64_t, uint64_t>;
using LetterPair = std::pair<uint8_t, uint8_t>;

struct QubitPairHash {
    size_t operator()(const QubitPair &pair) const {
        return std::hash<uint64_t>{}(pair.first) * 0x9E3779B97F4A7C15ull ^ std::hash<uint64_t>{}(pair.second);
    }
};

struct QubitPairsHash {
    size_t operator()(const std::vector<QubitPair> &pairs) const {
        size_t hash = pairs.size();
        for (const QubitPair &pair : pairs) {
            hash = hash * 0x100000001B3ull ^ QubitPairHash{}(pair);
        }
        return hash;
    }
};

// Depolarizing noise after every two-qubit gate; `strength` is 1.25 times the given probability.
struct UniformDepolarizing {
    double strength;

    static UniformDepolarizing from_probability(double proba) { return {proba * 5.0 * 0.25}; }
};

// Letters on the first and second operand of a two-qubit gate, and a generator rate.
struct GateWiseTerm {
    LetterPair letters;
    double rate;
};
// Channels per two-qubit gate, keyed by its qubits in operand order.
struct GateWise {
    std::unordered_map<QubitPair, std::vector<GateWiseTerm>, QubitPairHash> channels;
};

// A Pauli string over the qubits (one character per qubit) and a generator rate.
struct LayeredTerm {
    std::string pauli;
    double rate;
};
// Channels per entangling layer, keyed by the layer's qubit pairs exactly as the caller wrote them.
struct Layered {
    std::unordered_map<std::vector<QubitPair>, std::vector<LayeredTerm>, QubitPairsHash> layers;
};

// The probability that a qubit's final readout is flipped.
struct Readout {
    double error_rate;
};

// The decay time constant of idle qubits, in gate-duration units.
struct Idling {
    double decay_rate;
};

using NoiseModel = std::variant<UniformDepolarizing, GateWise, Layered, Readout, Idling>;

// The evaluator's own form of a noise model: the same kind and data, taken over unchanged.
struct UNoiseModel {
    NoiseModel model;
};

std::vector<UNoiseModel> to_unoise_models(std::vector<NoiseModel> models);

// One independent error source: a Pauli on wires and a generator rate (not a probability); the
// error acts with probability (1 - exp(-2 rate)) / 2.
struct ErrorGenerator {
    SparsePauli pauli;
    double rate;

    friend bool operator==(const ErrorGenerator &, const ErrorGenerator &) = default;
};

// The generators of one model on a circuit, and the circuit whose gate numbers their wires use.
struct NoiseExpansion {
    std::vector<ErrorGenerator> generators;
    CliffordCircuit circuit;
    // Per gate of `circuit`, its number (and operand order) in the circuit the model was given;
    // absent when every gate kept both.
    std::optional<std::vector<GateOrigin>> origins;
};

// Expands `model` against `circuit`. Rates are never range-checked: non-finite ones pass through.
// A gate-wise letter code above 3 stops the expansion when a generator would carry it. Layered noise
// sits in front of each entangling layer of the layered re-ordering of the circuit, which it returns.
NoiseExpansion get_generators(const UNoiseModel &model, const CliffordCircuit &circuit);

// The median of a list (sorted ascending, a not-a-number after every number; the mean of the two
// middle values for an even count), kept only when strictly positive. An empty list has none.
std::optional<double> retained_median(std::vector<double> values);

}  // namespace checkpicker
