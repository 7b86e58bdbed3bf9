// A measured random circuit under uniform depolarizing noise, for the evaluation micro-benchmarks.
#pragma once

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.perf.h"
#include "checkpicker/noise/noise_model.h"

namespace checkpicker::perf {

// The circuit and its uniform depolarizing noise, every qubit measured: the logical observables
// that gamma and the sampler judge errors by.
struct MeasuredCircuit {
    CliffordCircuit circuit;
    std::vector<UNoiseModel> noise{UNoiseModel{UniformDepolarizing::from_probability(0.001)}};
    std::vector<uint64_t> measured;

    MeasuredCircuit(uint64_t nqubits, uint64_t ngates)
        : circuit(random_circuit(nqubits, ngates, 3)), measured(nqubits) {
        std::iota(measured.begin(), measured.end(), 0);
    }
    std::string name() const {
        return "n=" + std::to_string(circuit.nqubits) + " G=" + std::to_string(circuit.gates.size());
    }
};

}  // namespace checkpicker::perf
