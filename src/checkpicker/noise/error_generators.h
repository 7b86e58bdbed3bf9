// The expansion of noise models into error generators on the wires of a circuit.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/circuit/layers.h"
#include "checkpicker/noise/noise_model.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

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

// Receives the generators of an expansion one by one, in order: the non-identity letters of each on
// distinct wires, and its rate. The entries live only for the call.
using GeneratorSink = std::function<void(std::span<const SparsePauli::Entry> entries, double rate)>;
// Hands every generator of some expansion to the sink it is given.
using GeneratorSource = std::function<void(const GeneratorSink &)>;

// What an expansion does to the circuit: the re-ordered circuit whose gate numbers the generators'
// wires use, and where each of its gates comes from; both absent when the circuit is unchanged.
struct ReorderedCircuit {
    std::optional<CliffordCircuit> circuit;
    std::optional<std::vector<GateOrigin>> origins;
};

// Expands `model` against `circuit`, handing each generator to `sink` as it is formed, so that the
// hot paths keep no object per generator. Rates are never range-checked: non-finite ones pass
// through. A gate-wise letter code above 3 stops the expansion when a generator would carry it.
// Layered noise sits in front of each entangling layer of the layered re-ordering of the circuit,
// which it returns.
ReorderedCircuit expand_generators(const UNoiseModel &model, const CliffordCircuit &circuit, const GeneratorSink &sink);

// The rate of each of the 15 generators after a two-qubit gate.
double uniform_depolarizing_rate(const UniformDepolarizing &model);
// The rate of each of the 3 generators on a wire that waits `delay` (positive) after its gate.
double idling_rate(const Idling &model, double delay);
// The rate of the X on each qubit's last wire.
double readout_rate(const Readout &model);
// Gate-wise letter codes are stored as the caller gave them; only 0..3 name a letter, others throw.
PauliLetter gate_wise_letter(uint8_t code);

// Whether the expansion of the model re-orders the circuit (layered noise does).
bool reorders_circuit(const UNoiseModel &model);

// The same expansion with the generators collected, and the circuit returned even when unchanged.
NoiseExpansion get_generators(const UNoiseModel &model, const CliffordCircuit &circuit);

}  // namespace checkpicker
