// The expansion of noise models into error generators on the wires of a circuit.
#pragma once

#include <optional>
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

// Expands `model` against `circuit`. Rates are never range-checked: non-finite ones pass through.
// A gate-wise letter code above 3 stops the expansion when a generator would carry it. Layered noise
// sits in front of each entangling layer of the layered re-ordering of the circuit, which it returns.
NoiseExpansion get_generators(const UNoiseModel &model, const CliffordCircuit &circuit);

}  // namespace checkpicker
