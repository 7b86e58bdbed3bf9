/*
 * Times conjugate_with_circuit on random signed operators for three sizes of qubits, operators and
 * gates, reported per operator-gate.
 */
#include "checkpicker/pauli/pauli_set.h"

#include <random>
#include <string>
#include <tuple>

#include "checkpicker/circuit/clifford_circuit.perf.h"
#include "checkpicker/pauli/pauli_like.h"
#include "checkpicker/util/perf.h"

namespace checkpicker {

PERF(pauli_set_conjugation) {
    for (const auto &[nqubits, noperators, ngates] : {std::tuple{20, 64, 1000}, {100, 1000, 1000}, {500, 10000, 200}}) {
        const CliffordCircuit circuit = perf::random_circuit(nqubits, ngates, 1);
        PauliSet set = PauliSet::new_empty(nqubits, noperators);
        std::mt19937_64 rng(2);
        // Fixed seeds for both circuit and operators give every run the same data.
        for (int op = 0; op < noperators; ++op) {
            set.set_sign(op, rng() & 1);
            for (int q = 0; q < nqubits; ++q) set.set_entry(op, q, rng() & 1, rng() & 1);
        }
        // Work per run is m * G: 1000 operators through 1000 gates count 10^6 operator-gates.
        perf::report(
            "n=" + std::to_string(nqubits) + " m=" + std::to_string(noperators) + " G=" + std::to_string(ngates),
            [&] { conjugate_with_circuit(set, circuit); }, double(noperators) * ngates, "operator-gates");
    }
}

}  // namespace checkpicker
