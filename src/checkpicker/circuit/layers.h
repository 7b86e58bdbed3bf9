// Cutting a circuit of CZ and one-qubit gates into entangling layers of known types.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"

namespace checkpicker {

// An unordered qubit pair, stored (smaller qubit, larger qubit).
using Edge = std::pair<uint64_t, uint64_t>;
// Ordered, so that nothing depends on hash iteration order.
using EdgeSet = std::set<Edge>;
// The layer types the hardware runs; a type is named by its position.
using KnownLayers = std::vector<EdgeSet>;

// Where a gate of a re-ordered circuit comes from: its number in the original circuit, and whether
// its two operands were swapped (a CZ(1, 0) comes back as CZ(0, 1)).
struct GateOrigin {
    uint64_t gate;
    bool swapped;

    friend bool operator==(const GateOrigin &, const GateOrigin &) = default;
};

// A piece of a layered circuit: the gates, the known layer type they form (absent for the one-qubit
// gates ahead of every layer), and the origin of every gate.
struct LayerBlock {
    CliffordCircuit circuit;
    std::optional<uint64_t> layer_type;
    std::vector<GateOrigin> origins;
};

// One entangling layer: its CZs, then the one-qubit gates that act after them.
struct Layer {
    Layer(const KnownLayers &known_layers, uint64_t nqubits) : known_layers(known_layers), nqubits(nqubits) {}

    // Whether `gate` may be moved back past the layer. A CZ does not commute with a layer holding a
    // one-qubit gate on either of its qubits.
    bool commmutes(const CliffordGate &gate) const;
    // Whether `gate` may join the layer: a CZ when the layer stays within a known type, a one-qubit
    // gate when the layer's CZs touch its qubit.
    bool can_insert(const CliffordGate &gate) const;
    // Adds a CZ or a one-qubit gate, numbered `source` in the circuit being layered.
    void add_gate(const CliffordGate &gate, uint64_t source);
    // The layer's gates (CZs in the order they joined, then the one-qubit gates), the position of the
    // first known type equal to its edge set, and where each gate came from.
    LayerBlock to_circuit() const;

    std::vector<CliffordGate> single_qubit_gates;
    EdgeSet czs;
    const KnownLayers &known_layers;
    uint64_t nqubits;
    // The origins of the CZs in the order they joined, with their edges, and of the one-qubit gates.
    std::vector<std::pair<Edge, GateOrigin>> cz_sources;
    std::vector<uint64_t> single_qubit_sources;
};

// The blocks of `circuit` in time order: the one-qubit gates ahead of every layer (always present,
// maybe empty), then each entangling layer from the earliest. Their gates together re-order the
// circuit without moving any gate past one it does not commute with. Stops when the circuit holds a
// CNOT or a layer matches no known type.
std::vector<LayerBlock> get_layered_circuit(CliffordCircuit circuit, const KnownLayers &known_layers);

}  // namespace checkpicker
