// Scores candidate checks: a snapshot of a picker's circuit and evaluation data.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/evaluation/metric.h"
#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/noise/noise_model.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

struct CheckEvaluator {
    Metric metric;
    CliffordCircuit circuit;
    std::vector<UNoiseModel> noise_models;
    // Generators of the input state's stabilizer group (may be none).
    BitMatrix stabilizers;
    std::vector<uint64_t> measured_qubits;
    // The committed checks: ancillas, and virtual Zs paired with them by position.
    std::vector<uint64_t> check_ancillas;
    std::vector<std::vector<uint64_t>> check_virtual_zs;
    // The qubit the next check will use.
    uint64_t ancilla;

    // The energy of the circuit with `check` inserted and measured together with `vzs`.
    Energy evaluate(const SparsePauli &check, const std::vector<uint64_t> &vzs) const;
    // The energy of the circuit with the committed checks only.
    double get_current_energy() const;
    // The measured qubits whose final Z outcomes the inserted check's ancilla Z reaches, ascending.
    std::vector<uint64_t> compute_vzs(const SparsePauli &check) const;
    // What the check search asks of a candidate: compute_vzs (when `with_vzs`, else none) and
    // evaluate with them, from one trial circuit where the two calls would build it twice.
    std::pair<Energy, std::vector<uint64_t>> score(const SparsePauli &check, bool with_vzs) const;
};

}  // namespace checkpicker
