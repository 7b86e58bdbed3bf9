/*
 * Turns a noise model into error generators, each a sparse Pauli on circuit wires with a rate,
 * handed one at a time to a sink callback. expand_generators dispatches on the model's kind to one
 * routine per kind. All but the layered routine place generators on the wires after gates of the
 * input circuit. The layered routine rebuilds the circuit layer by layer and places generators on
 * that new circuit's wires, so it returns the new circuit with each gate's origin. get_generators
 * collects the sink's calls into a list and keeps the circuit those wires belong to.
 */
#include "checkpicker/noise/error_generators.h"

#include <array>
#include <cmath>
#include <span>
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

// Hands over the generator with letter `first` after gate g at position 0 and `second` at position 1
// (identity letters carry no entry).
void two_qubit_generator(const GeneratorSink &sink, uint64_t g, PauliLetter first, PauliLetter second, double rate) {
    const std::array<SparsePauli::Entry, 2> both{{{Wire::after_gate(g, 0), first}, {Wire::after_gate(g, 1), second}}};
    // An identity letter drops its entry: skip moves the start past the first entry and count
    // removes each identity. So (0, Z) hands over only position 1 and (X, 0) only position 0; two
    // identities give an empty span.
    const size_t skip = first == 0 ? 1 : 0;
    const size_t count = 2 - skip - (second == 0 ? 1 : 0);
    sink(std::span<const SparsePauli::Entry>(both.data() + skip, count), rate);
}

void one_wire_generator(const GeneratorSink &sink, const Wire &wire, PauliLetter letter, double rate) {
    const SparsePauli::Entry entry{wire, letter};
    sink(std::span<const SparsePauli::Entry>(&entry, 1), rate);
}

void uniform_depolarizing_generators(const UniformDepolarizing &model, const CliffordCircuit &circuit,
                                     const GeneratorSink &sink) {
    // Computed once: every generator of this model shares one rate.
    const double rate = uniform_depolarizing_rate(model);
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        poll_cancellation();
        if (!circuit.gates[g].is_two_qubit()) {
            continue;
        }
        // The 15 letter pairs other than (0, 0), each at the same rate, on the two wires leaving
        // each two-qubit gate; single-qubit gates get nothing.
        for (PauliLetter a = 0; a < 4; ++a) {
            for (PauliLetter b = 0; b < 4; ++b) {
                if (a != 0 || b != 0) {
                    two_qubit_generator(sink, g, a, b, rate);
                }
            }
        }
    }
}

void gate_wise_generators(const GateWise &model, const CliffordCircuit &circuit, const GeneratorSink &sink) {
    // Computed once before the loop, for every gate whose qubit pair has no channel of its own.
    const std::vector<GateWiseTerm> fallback = gate_wise_fallback(model);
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
            two_qubit_generator(sink, g, first, second, term.rate);
        }
    }
}

// Depolarizing noise on every wire that waits after a two-qubit gate, growing with the wait.
void idling_generators(const Idling &model, const CliffordCircuit &circuit, const GeneratorSink &sink) {
    // A wire missing from this map counts as a wait of 0 and gets no generators.
    const std::unordered_map<Wire, double> delays = get_alap_delays(circuit);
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
                const double rate = idling_rate(model, t);
                // The three non-identity letters at one shared rate, so the wire is depolarized.
                for (PauliLetter letter = 1; letter <= 3; ++letter) {
                    one_wire_generator(sink, wire, letter, rate);
                }
            }
        }
    }
}

// An X on the last wire of every qubit: a flipped final readout.
void readout_generators(const Readout &model, const CliffordCircuit &circuit, const GeneratorSink &sink) {
    const double rate = readout_rate(model);
    // A generator per qubit: refused up front when their objects could never be held.
    allocatable(circuit.nqubits, sizeof(ErrorGenerator), "readout error generators");
    // Indexed by qubit, so the loop reads one last wire per qubit.
    const std::vector<Wire> last_wires = get_last_wires(circuit);
    for (uint64_t q = 0; q < circuit.nqubits; ++q) {
        poll_cancellation();
        one_wire_generator(sink, last_wires[q], 1, rate);
    }
}

// The terms of every layer whose key lists its pairs in sorted order, placed on the wires that enter
// the layer in the layered circuit, which is returned with the origin of each of its gates.
ReorderedCircuit layered_generators(const Layered &model, const CliffordCircuit &circuit, const GeneratorSink &sink) {
    const uint64_t n = circuit.nqubits;
    // layer_types follows this map's iteration order, and block.layer_type indexes into that list,
    // so the list is built only from these keys.
    const LayerMap augmented = augmented_layers(model, circuit);
    KnownLayers layer_types;
    for (const auto &[key, terms] : augmented) {
        layer_types.emplace_back(key.begin(), key.end());
    }

    ReorderedCircuit layered{CliffordCircuit{n, {}}, std::vector<GateOrigin>{}};
    // The wire each qubit is on, for the qubits a gate has moved off their input wire.
    std::unordered_map<uint64_t, Wire> moved;
    const auto current = [&](uint64_t qubit) {
        const auto found = moved.find(qubit);
        return found == moved.end() ? Wire::input(qubit) : found->second;
    };
    for (const LayerBlock &block : get_layered_circuit(circuit, layer_types)) {
        poll_cancellation();
        // The terms are sent before the block's gates are appended, so current() still names the
        // wires entering the layer.
        if (block.layer_type) {
            const EdgeSet &type = at(layer_types, *block.layer_type);
            const auto channel = augmented.find(LayerKey(type.begin(), type.end()));
            if (channel != augmented.end()) {
                for (const LayeredTerm &term : channel->second) {
                    SparsePauli pauli;
                    // Each qubit of the term goes on whatever wire it is on now: its input wire,
                    // or the wire after the last appended gate that touched it.
                    for (const auto &[qubit, letter] : term_letters(term.pauli, n)) {
                        pauli.update(current(qubit), letter);
                    }
                    sink(std::span<const SparsePauli::Entry>(pauli.begin(), pauli.end()), term.rate);
                }
            }
        }
        for (size_t i = 0; i < block.circuit.gates.size(); ++i) {
            const CliffordGate &gate = block.circuit.gates[i];
            // The index this gate gets in the layered circuit. Wires after it are named by this
            // index, not by the gate's index in the input circuit, which is why the layered
            // circuit is returned.
            const uint64_t m = layered.circuit->gates.size();
            for (uint64_t k = 0; k < gate.arity(); ++k) {
                // Checked before the qubit becomes a key of moved and its wire is handed to later
                // terms.
                check_index(gate.qubit_at(k), n);
                moved.insert_or_assign(gate.qubit_at(k), Wire::after_gate(m, k));
            }
            layered.circuit->gates.push_back(gate);
            // Origins stay in step with gates, entry i describing gate i.
            layered.origins->push_back(block.origins[i]);
        }
    }
    return layered;
}

}  // namespace

double uniform_depolarizing_rate(const UniformDepolarizing &model) {
    // -1/4·ln(1 − 4p/15), shared by 15 generators. For example, strength 0.15 gives
    // ln(0.96)·(−0.25) ≈ 0.0102.
    return std::log(1 + model.strength * (-4.0) / 15.0) * (-0.25);
}

double idling_rate(const Idling &model, double delay) {
    // The wait turns into a probability p = 1 − exp(−t/decay_rate), then into -1/4·ln(1 − 4p/3).
    // For example, p = 0.03 gives ln(0.96)·(−0.25) ≈ 0.0102, and a wait of 0 gives rate 0.
    const double probability = 1 - std::exp((-delay) / model.decay_rate);
    return std::log(1 + (probability * (-4.0)) / 3.0) * (-0.25);
}

// -1/2·ln(1 − 2e). For example, e = 0.02 gives ln(0.96)·(−0.5) ≈ 0.0204.
double readout_rate(const Readout &model) { return std::log(1.0 - (model.error_rate + model.error_rate)) * (-0.5); }

PauliLetter gate_wise_letter(uint8_t code) {
    // Only codes 0 to 3 pass, unchanged.
    if (code > 3) {
        throw FatalError("Unknown Pauli letter code " + std::to_string(code) + " in a gate-wise noise model");
    }
    return code;
}

ReorderedCircuit expand_generators(const UNoiseModel &model, const CliffordCircuit &circuit,
                                   const GeneratorSink &sink) {
    struct Expand {
        const CliffordCircuit &circuit;
        const GeneratorSink &sink;

        // Kinds that keep the gate order return an empty ReorderedCircuit, which get_generators
        // reads as "wires refer to the input circuit".
        ReorderedCircuit operator()(const UniformDepolarizing &kind) const {
            uniform_depolarizing_generators(kind, circuit, sink);
            return {};
        }
        ReorderedCircuit operator()(const GateWise &kind) const {
            gate_wise_generators(kind, circuit, sink);
            return {};
        }
        ReorderedCircuit operator()(const Layered &kind) const { return layered_generators(kind, circuit, sink); }
        ReorderedCircuit operator()(const Readout &kind) const {
            readout_generators(kind, circuit, sink);
            return {};
        }
        ReorderedCircuit operator()(const Idling &kind) const {
            idling_generators(kind, circuit, sink);
            return {};
        }
    };
    return std::visit(Expand{circuit, sink}, model.model);
}

// True for exactly the kind whose expansion returns a new circuit.
bool reorders_circuit(const UNoiseModel &model) { return std::holds_alternative<Layered>(model.model); }

NoiseExpansion get_generators(const UNoiseModel &model, const CliffordCircuit &circuit) {
    NoiseExpansion expansion;
    ReorderedCircuit reordered =
        expand_generators(model, circuit, [&](std::span<const SparsePauli::Entry> entries, double rate) {
            SparsePauli pauli;
            for (const auto &[wire, letter] : entries) {
                pauli.update(wire, letter);
            }
            // Each span is copied into an owned SparsePauli here, because the spans handed to the
            // sink point into storage that lives only for that call.
            expansion.generators.push_back({std::move(pauli), rate});
        });
    // Without a layered circuit, the input circuit is copied in, since the generators' wires name
    // its gates.
    expansion.circuit = reordered.circuit ? std::move(*reordered.circuit) : circuit;
    expansion.origins = std::move(reordered.origins);
    return expansion;
}

}  // namespace checkpicker
