/*
 * Packs a circuit of CZ and one-qubit gates into entangling layers whose CZ sets equal known layer
 * types. get_layered_circuit walks the gates in order and keeps a deque of layers with the most
 * recent at the front. A one-qubit gate joins the most recent layer whose CZs touch its qubit, or
 * the prefix block if there is none. A CZ joins the earliest layer it reaches by commuting that
 * accepts it, or opens a new layer. Each Layer records where its gates came from, and to_circuit
 * turns it into a block named by its type.
 */
#include "checkpicker/circuit/layers.h"

#include <algorithm>
#include <deque>
#include <string>

#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

namespace {

// Puts the smaller operand first, so CZ(3, 2) and CZ(2, 3) give the same edge (2, 3).
Edge edge_of(const CliffordGate &gate) { return std::minmax(gate.first, gate.second); }

// Only these two comparisons: an edge meeting the gate crosswise (x = b or y = a) does not count.
bool shares_an_end(const EdgeSet &czs, const Edge &edge) {
    return std::any_of(czs.begin(), czs.end(),
                       [&](const Edge &cz) { return cz.first == edge.first || cz.second == edge.second; });
}

bool touches(const EdgeSet &czs, uint64_t qubit) {
    return std::any_of(czs.begin(), czs.end(), [&](const Edge &cz) { return cz.first == qubit || cz.second == qubit; });
}

std::string edges_text(const EdgeSet &edges) {
    std::string text = "{";
    for (const Edge &edge : edges) {
        if (text.size() > 1) text += ", ";
        text += "(" + std::to_string(edge.first) + ", " + std::to_string(edge.second) + ")";
    }
    return text + "}";
}

}  // namespace

bool Layer::commmutes(const CliffordGate &gate) const {
    // A one-qubit gate is blocked only by the layer's CZs; the layer's own one-qubit gates are not
    // consulted.
    if (!gate.is_two_qubit()) {
        return !touches(czs, gate.first);
    }
    const Edge edge = edge_of(gate);
    // One-qubit gates in a layer act after its CZs, so a CZ on either of their qubits cannot move
    // back past them.
    const bool behind_a_one_qubit_gate = std::any_of(
        single_qubit_gates.begin(), single_qubit_gates.end(),
        [&](const CliffordGate &single) { return single.first == edge.first || single.first == edge.second; });
    return !behind_a_one_qubit_gate && !shares_an_end(czs, edge);
}

// A one-qubit gate joins exactly where it is blocked, behind the CZs touching its qubit.
bool Layer::can_insert(const CliffordGate &gate) const {
    if (!gate.is_two_qubit()) {
        return touches(czs, gate.first);
    }
    const Edge edge = edge_of(gate);
    if (shares_an_end(czs, edge)) {
        return false;
    }
    // The layer need only stay a subset of some type at this point; equality is required later, in
    // to_circuit. std::includes works here because both sets use the same ordering. Example: with
    // the type {(0, 1), (2, 3)} and the layer {(2, 3)}, the edge (0, 1) fits but (3, 4) does not.
    return std::any_of(known_layers.begin(), known_layers.end(), [&](const EdgeSet &type) {
        return type.contains(edge) && std::includes(type.begin(), type.end(), czs.begin(), czs.end());
    });
}

void Layer::add_gate(const CliffordGate &gate, uint64_t source) {
    if (gate.kind == GateKind::CNOT) {
        throw FatalError("Assertion failed: a CNOT cannot join an entangling layer");
    }
    if (!gate.is_two_qubit()) {
        single_qubit_gates.push_back(gate);
        single_qubit_sources.push_back(source);
        return;
    }
    const Edge edge = edge_of(gate);
    // A repeated edge is kept once, and the later gate's source is dropped. swapped records a CZ
    // written with its larger qubit first.
    if (czs.insert(edge).second) {
        cz_sources.push_back({edge, {source, gate.first > gate.second}});
    }
}

LayerBlock Layer::to_circuit() const {
    // The first equal entry names the layer, so a repeated type resolves to its earliest position.
    // Being only a subset of a type is an error here.
    const auto type = std::find(known_layers.begin(), known_layers.end(), czs);
    if (type == known_layers.end()) {
        throw FatalError("Layer " + edges_text(czs) + " does not match any known layer type");
    }
    // CZs come first, in the order they joined, then the one-qubit gates that act after them;
    // origins stay parallel to gates.
    LayerBlock block{{nqubits, {}}, static_cast<uint64_t>(type - known_layers.begin()), {}};
    for (const auto &[edge, origin] : cz_sources) {
        block.circuit.gates.push_back(CliffordGate::cz(edge.first, edge.second));
        block.origins.push_back(origin);
    }
    for (size_t i = 0; i < single_qubit_gates.size(); ++i) {
        block.circuit.gates.push_back(single_qubit_gates[i]);
        block.origins.push_back({single_qubit_sources[i], false});
    }
    return block;
}

std::vector<LayerBlock> get_layered_circuit(CliffordCircuit circuit, const KnownLayers &known_layers) {
    // CNOTs are refused before any layering, so the error does not depend on which layers would
    // have formed.
    if (std::any_of(circuit.gates.begin(), circuit.gates.end(),
                    [](const CliffordGate &gate) { return gate.kind == GateKind::CNOT; })) {
        throw FatalError("Cannot layer a circuit with CNOTs");
    }
    // Position 0 is the most recent layer.
    std::deque<Layer> layers;
    LayerBlock prefix{{circuit.nqubits, {}}, std::nullopt, {}};
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        poll_cancellation();
        const CliffordGate &gate = circuit.gates[g];
        if (!gate.is_two_qubit()) {
            // The most recent layer whose CZs touch the qubit; earlier gates on it sit no later.
            auto blocking =
                std::find_if(layers.begin(), layers.end(), [&](const Layer &layer) { return !layer.commmutes(gate); });
            // With no blocking layer the gate commutes back past every layer, so it goes into the
            // prefix, which runs before them all.
            if (blocking == layers.end()) {
                prefix.circuit.gates.push_back(gate);
                prefix.origins.push_back({g, false});
                continue;
            }
            if (!blocking->can_insert(gate)) {
                throw FatalError("Assertion failed: a one-qubit gate cannot join the layer that touches its qubit");
            }
            blocking->add_gate(gate, g);
            continue;
        }
        // A CZ may join only layers it can reach through commuting ones from the most recent; it tries
        // the earliest of them first.
        const auto reachable =
            std::find_if(layers.begin(), layers.end(), [&](const Layer &layer) { return !layer.commmutes(gate); });
        // A reverse iterator built from the blocking layer starts just before it, so the blocking
        // layer is skipped. The scan runs from the earliest commuting layer toward the most
        // recent, and the first that accepts wins. If the most recent layer blocks, the range is
        // empty.
        const auto accepting = std::find_if(std::make_reverse_iterator(reachable), layers.rend(),
                                            [&](const Layer &layer) { return layer.can_insert(gate); });
        if (accepting != layers.rend()) {
            accepting->add_gate(gate, g);
        } else {
            // The new layer's single edge may match no type; that is reported only when to_circuit
            // runs.
            layers.emplace_front(known_layers, circuit.nqubits).add_gate(gate, g);
        }
    }
    std::vector<LayerBlock> blocks{std::move(prefix)};
    // The front of the deque is the most recent layer, so reverse order emits layers from the
    // earliest.
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        blocks.push_back(layer->to_circuit());
    }
    return blocks;
}

}  // namespace checkpicker
