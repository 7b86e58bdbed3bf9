// Circuits, noise and observables that exercise the gate sweep: several gate ranges, more than a
// word of observables, every noise kind that keeps the gate order, stabilizers, idle qubits.
#pragma once

#include <random>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.perf.h"
#include "checkpicker/evaluation/check_coverage.h"

namespace checkpicker {

struct SweepCase {
    const char *name;
    uint64_t nqubits;
    uint64_t ngates;
    // Qubits past the circuit's gates: readout errors sit on their input wires.
    uint64_t idle_qubits;
    std::vector<UNoiseModel> noise;
    uint64_t nchecks;
    bool stabilizers;
    uint64_t nmeasured;
};

inline std::vector<UNoiseModel> mixed_noise() {
    GateWise gate_wise;
    // Channels for some pairs; the others take the median fallback.
    gate_wise.channels[{0, 1}] = {{{1, 0}, 0.01}, {{0, 2}, 0.02}, {{3, 3}, 0.005}};
    gate_wise.channels[{2, 0}] = {{{2, 1}, 0.03}, {{1, 0}, 0.002}};
    return {UNoiseModel{UniformDepolarizing::from_probability(0.01)}, UNoiseModel{gate_wise}, UNoiseModel{Idling{1e4}},
            UNoiseModel{Readout{0.02}}};
}

// The circuit of a case, its random stabilizers at the input and its coverage's observables.
struct SweepSetting {
    CliffordCircuit circuit;
    BitMatrix stabilizers;
    std::vector<uint64_t> ancillas;
    QubitLists virtual_zs;
    std::vector<uint64_t> measured;

    explicit SweepSetting(const SweepCase &c) : circuit(perf::random_circuit(c.nqubits, c.ngates, 7)) {
        circuit.nqubits += c.idle_qubits;
        std::mt19937_64 rng(11);
        const uint64_t n = circuit.nqubits;
        for (uint64_t i = 0; c.stabilizers && i < 5; ++i) {
            BitVector row(2 * n);
            for (uint64_t bit = 0; bit < 2 * n; ++bit) row[bit] = rng() % 3 == 0;
            stabilizers.push_back(row);
        }
        for (uint64_t i = 0; i < c.nchecks; ++i) {
            ancillas.push_back(rng() % n);
            virtual_zs.push_back({rng() % n, rng() % n});
        }
        for (uint64_t q = 0; q < c.nmeasured; ++q) measured.push_back(q);
    }

    Coverage coverage(const std::vector<UNoiseModel> &noise) const {
        Coverage coverage(circuit, noise);
        coverage.set_check_cumulants(ancillas, virtual_zs);
        coverage.set_logical_cumulants(stabilizers, measured);
        return coverage;
    }
};

inline const std::vector<SweepCase> sweep_cases = {
    {"uniform noise over several gate ranges, two words of logicals",
     80,
     9000,
     0,
     {UNoiseModel{UniformDepolarizing::from_probability(0.01)}},
     1,
     false,
     79},
    {"every model kind that keeps the gate order", 12, 3000, 0, mixed_noise(), 2, false, 12},
    {"stabilizers at the input, readout on untouched qubits", 10, 2500, 3, mixed_noise(), 1, true, 6},
    {"more than one word of checks", 100, 5000, 0, mixed_noise(), 70, false, 90},
    {"no check and no gate", 4, 0, 0, mixed_noise(), 0, true, 4},
};

}  // namespace checkpicker
