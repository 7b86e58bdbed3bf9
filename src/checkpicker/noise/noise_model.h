// Noise model descriptions: one source of hardware errors each, independent of any circuit.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "checkpicker/noise/qubit_pair_hash.h"

namespace checkpicker {

using LetterPair = std::pair<uint8_t, uint8_t>;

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

}  // namespace checkpicker
