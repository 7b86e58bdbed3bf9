/*
 * Expands noise models into error generators numbered consecutively across models and groups them
 * by the gate after which they sit. GateNoise::of walks the models in order: a uniform
 * depolarizing model keeps only its rate and reserves 15 numbers per two-qubit gate, while the
 * other models list (gate, term) pairs numbered from a shared counter and are then sorted into
 * per-gate offset ranges. Readout terms on qubits whose last wire is an input go to a separate
 * list, and one-qubit gates that carry terms are collected once each.
 */
#include "checkpicker/evaluation/gate_noise.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "checkpicker/circuit/scheduling.h"
#include "checkpicker/circuit/wire_queries.h"
#include "checkpicker/noise/error_generators.h"
#include "checkpicker/noise/median_fallback.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"

namespace checkpicker {

namespace {

// Terms listed with their gates, in gate order.
using PlacedTerms = std::vector<std::pair<uint64_t, GateTerm>>;

void poll_every_4096(uint64_t g) {
    if (g % 4096 == 0) poll_cancellation();
}

PlacedTerms gate_wise_terms(const GateWise &model, const CliffordCircuit &circuit, uint64_t &next_generator) {
    const std::vector<GateWiseTerm> fallback = gate_wise_fallback(model);
    PlacedTerms placed;
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        poll_every_4096(g);
        const CliffordGate &gate = circuit.gates[g];
        if (!gate.is_two_qubit()) continue;
        const auto channel = model.channels.find({gate.first, gate.second});
        // A pair of qubits with no channel of its own takes the fallback terms; numbers run in
        // gate order, then term order.
        for (const GateWiseTerm &term : channel == model.channels.end() ? fallback : channel->second) {
            placed.push_back({g,
                              {gate_wise_letter(term.letters.first), gate_wise_letter(term.letters.second), term.rate,
                               next_generator++}});
        }
    }
    return placed;
}

PlacedTerms idling_terms(const Idling &model, const CliffordCircuit &circuit, uint64_t &next_generator) {
    const std::unordered_map<Wire, double> delays = get_alap_delays(circuit);
    PlacedTerms placed;
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        poll_every_4096(g);
        if (!circuit.gates[g].is_two_qubit()) continue;
        for (uint64_t k = 0; k < 2; ++k) {
            const auto delay = delays.find(Wire::after_gate(g, k));
            // Only a positive delay places terms; the negated comparison also skips NaN.
            if (delay == delays.end() || !(delay->second > 0.0)) continue;
            const double rate = idling_rate(model, delay->second);
            // X, Y and Z on the idle operand and identity on the other: gate 5 idling on operand 1
            // gives (0,1), (0,2), (0,3).
            for (PauliLetter letter = 1; letter <= 3; ++letter) {
                placed.push_back(
                    {g, {k == 0 ? letter : PauliLetter{0}, k == 1 ? letter : PauliLetter{0}, rate, next_generator++}});
            }
        }
    }
    return placed;
}

// Readout errors on last wires that follow a gate; those on input wires go to `on_inputs`.
PlacedTerms readout_terms(const Readout &model, const CliffordCircuit &circuit,
                          std::vector<std::pair<uint64_t, GateTerm>> &on_inputs, uint64_t &next_generator) {
    const double rate = readout_rate(model);
    // Refused at the same size as the generators the expansion would hold.
    allocatable(circuit.nqubits, sizeof(ErrorGenerator), "readout error generators");
    PlacedTerms placed;
    const std::vector<Wire> last_wires = get_last_wires(circuit);
    for (uint64_t q = 0; q < circuit.nqubits; ++q) {
        poll_every_4096(q);
        const Wire &wire = last_wires[q];
        // The X letter goes on operand 1 only when the qubit's last wire leaves a gate at position
        // 1.
        const bool on_second = !wire.is_input() && wire.position() == 1;
        const GateTerm x{PauliLetter(on_second ? 0 : 1), PauliLetter(on_second ? 1 : 0), rate, next_generator++};
        if (wire.is_input()) {
            // A qubit whose last wire is its input wire is keyed by qubit instead of gate.
            on_inputs.push_back({q, x});
        } else {
            placed.push_back({wire.gate(), x});
        }
    }
    return placed;
}

}  // namespace

std::optional<GateNoise> GateNoise::of(const std::vector<UNoiseModel> &models, const CliffordCircuit &circuit) {
    GateNoise noise;
    for (const UNoiseModel &unoise : models) {
        if (reorders_circuit(unoise)) return std::nullopt;
        Model &model = noise.models_.emplace_back();
        // A reference to the running total, so every helper's numbering continues from the models
        // before.
        uint64_t &next_generator = noise.generator_count_;
        model.first_generator = next_generator;
        if (const auto *uniform = std::get_if<UniformDepolarizing>(&unoise.model)) {
            model.every_pair_rate = uniform_depolarizing_rate(*uniform);
            const auto two_qubit_gates = std::count_if(circuit.gates.begin(), circuit.gates.end(),
                                                       [](const CliffordGate &gate) { return gate.is_two_qubit(); });
            // Matches every_pair_generator: letters a, b map to 4a + b - 1, so (0,1) is 0 and
            // (3,3) is 14 within a gate's block of 15.
            next_generator += 15 * static_cast<uint64_t>(two_qubit_gates);
            continue;
        }
        PlacedTerms placed;
        if (const auto *gate_wise = std::get_if<GateWise>(&unoise.model)) {
            placed = gate_wise_terms(*gate_wise, circuit, next_generator);
        } else if (const auto *idling = std::get_if<Idling>(&unoise.model)) {
            placed = idling_terms(*idling, circuit, next_generator);
        } else {
            placed = readout_terms(std::get<Readout>(unoise.model), circuit, noise.on_inputs_, next_generator);
        }
        // Offsets stay empty, which for_each_on_gate reads as no terms on any gate.
        if (placed.empty()) continue;
        // Grouped by gate with a counting sort: readout terms come in qubit order.
        model.offsets.assign(circuit.gates.size() + 1, 0);
        // Counting sort: with 3 gates and terms on gates 2, 0, 2, counts give offsets [0,1,0,2],
        // the prefix sum [0,1,1,3], and each term goes to next[g]++, keeping terms of one gate in
        // listed order.
        for (const auto &[g, term] : placed) ++model.offsets[g + 1];
        for (uint64_t g = 0; g < circuit.gates.size(); ++g) model.offsets[g + 1] += model.offsets[g];
        std::vector<uint64_t> next(model.offsets.begin(), model.offsets.end() - 1);
        model.terms.resize(placed.size());
        for (const auto &[g, term] : placed) {
            model.terms[next[g]++] = term;
            // Only readout terms can sit on a one-qubit gate; a gate is pushed once per term,
            // hence the sort and unique below.
            if (!circuit.gates[g].is_two_qubit()) noise.one_qubit_gates_.push_back(g);
        }
    }
    std::sort(noise.one_qubit_gates_.begin(), noise.one_qubit_gates_.end());
    noise.one_qubit_gates_.erase(std::unique(noise.one_qubit_gates_.begin(), noise.one_qubit_gates_.end()),
                                 noise.one_qubit_gates_.end());
    return noise;
}

}  // namespace checkpicker
