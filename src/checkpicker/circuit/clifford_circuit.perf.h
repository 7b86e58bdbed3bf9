// Random circuits for the micro-benchmarks.
#pragma once

#include <cstdint>
#include <random>

#include "checkpicker/circuit/clifford_circuit.h"

namespace checkpicker::perf {

// `ngates` gates drawn uniformly over the seven kinds on `nqubits` qubits (at least two), seeded.
inline CliffordCircuit random_circuit(uint64_t nqubits, uint64_t ngates, uint64_t seed) {
    std::mt19937_64 rng(seed);
    CliffordCircuit circuit{nqubits, {}};
    for (uint64_t g = 0; g < ngates; ++g) {
        const uint64_t a = rng() % nqubits;
        const uint64_t b = (a + 1 + rng() % (nqubits - 1)) % nqubits;
        switch (rng() % 7) {
            case 0: circuit.gates.push_back(CliffordGate::cnot(a, b)); break;
            case 1: circuit.gates.push_back(CliffordGate::cz(a, b)); break;
            case 2: circuit.gates.push_back(CliffordGate::h(a)); break;
            case 3: circuit.gates.push_back(CliffordGate::s(a)); break;
            case 4: circuit.gates.push_back(CliffordGate::sd(a)); break;
            case 5: circuit.gates.push_back(CliffordGate::sqrt_x(a)); break;
            default: circuit.gates.push_back(CliffordGate::sqrt_xd(a)); break;
        }
    }
    return circuit;
}

}  // namespace checkpicker::perf
