// One stage of check insertion: the circuit with its committed checks and what is known about it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checkpicker/checks/check_decoder.h"
#include "checkpicker/checks/check_evaluator.h"
#include "checkpicker/checks/check_group.h"
#include "checkpicker/checks/stabilizer_group.h"
#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/circuit/wire.h"
#include "checkpicker/evaluation/metric.h"
#include "checkpicker/noise/noise_model.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

using QubitList = std::vector<uint64_t>;

struct CheckPicker {
    CliffordCircuit circuit;
    // Qubits whose final Z measurements are available (measurement mode).
    QubitList measured_qubits;
    // Known generators of the input state (stabilizer mode); never non-empty with measured_qubits.
    StabilizerGroup stabilizer_group;
    // The ancilla of every committed check, in commit order.
    QubitList check_qubits;
    // The virtual Zs of every committed check, paired with check_qubits by position.
    std::vector<QubitList> virtual_zs;
    std::optional<CheckEvaluator> evaluator;
    std::optional<CheckGroup> check_group;
    std::optional<CheckDecoder> decoder;

    // Construction from the Python arguments; absent lists are empty, an absent nqubits keeps the
    // circuit's own count and a given one replaces it.
    static CheckPicker create(const CircuitList &circuit, std::optional<uint64_t> nqubits,
                              std::optional<QubitList> measured_qubits,
                              std::optional<std::vector<std::string>> stabilizer_group,
                              std::optional<QubitList> check_qubits, std::optional<std::vector<QubitList>> virtual_zs);

    // Builds the check group and the decoder of a support (every wire paired with every letter).
    // The group is stored when building the decoder fails, except when the call was interrupted
    // (Cancelled): an interrupted call changes nothing.
    void set_support(const std::vector<Wire> &wires, const std::vector<PauliLetter> &letters,
                     std::optional<uint64_t> seed);
    // The number of generators of the check group.
    uint64_t get_dimension() const;

    // Replaces the evaluator with a snapshot of this picker and the given evaluation data.
    void set_evaluation_data(std::vector<NoiseModel> noise_models, Metric metric, uint64_t ancilla);
    // The evaluator's energy of the circuit with the committed checks.
    double get_current_energy() const;

    // The energy of the check with the given check-group coordinates.
    double evaluate(const std::vector<bool> &coordinates) const;
    // A new picker with the check of the given coordinates committed.
    CheckPicker commit_check_bv(const std::vector<bool> &coordinates) const;
    // Scores the decoder's candidates and commits the one with the strictly smallest energy rank
    // (for gamma, its logarithm); none when no candidate has a finite rank below the largest double.
    // The energy returned is the metric's value, infinite where gamma overflows.
    std::optional<std::pair<CheckPicker, double>> find_good_checks() const;

    // A new picker whose circuit measures `check` (with virtual Zs `vzs`) through the evaluator's
    // ancilla; it has no evaluator, check group or decoder. This picker is unchanged.
    CheckPicker commit_check(const SparsePauli &check, std::vector<uint64_t> vzs) const;

    // The (wire, letter) pairs of single-qubit errors that no committed check detects, qubit by
    // qubit, wire by wire, X before Y before Z.
    std::vector<std::pair<Wire, PauliLetter>> get_uncovered_paulis() const;
};

}  // namespace checkpicker
