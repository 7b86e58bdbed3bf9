/*
 * Implements one stage of check insertion. create parses the circuit, stabilizer texts and qubit
 * lists; set_support then builds the check group and decoder that evaluate, commit_check_bv and
 * find_good_checks read, and set_evaluation_data installs the evaluator that scoring and
 * committing need. commit_check returns a new picker whose circuit measures the check through the
 * evaluator's ancilla, with the ancilla recorded in the lists of the active knowledge mode.
 * get_uncovered_paulis walks every wire against the cumulants of the committed checks.
 */
#include "checkpicker/checks/check_picker.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "checkpicker/checks/check_gadget.h"
#include "checkpicker/circuit/wire_queries.h"
#include "checkpicker/pauli/check_operators.h"
#include "checkpicker/pauli/pauli_propagator.h"
#include "checkpicker/pauli/stabilizer_text.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

CheckPicker CheckPicker::create(const CircuitList &circuit, std::optional<uint64_t> nqubits,
                                std::optional<QubitList> measured_qubits,
                                std::optional<std::vector<std::string>> stabilizer_group,
                                std::optional<QubitList> check_qubits,
                                std::optional<std::vector<QubitList>> virtual_zs) {
    CheckPicker picker;
    picker.circuit = CliffordCircuit::from_vec(circuit);
    // The override must come before the stabilizer texts are parsed, since they are read with this
    // qubit count.
    if (nqubits) {
        picker.circuit.nqubits = *nqubits;
    }
    BitMatrix generators;
    for (const std::string &text : stabilizer_group.value_or(std::vector<std::string>{})) {
        generators.push_back(string_to_pauli(text, picker.circuit.nqubits));
    }
    picker.stabilizer_group = StabilizerGroup(std::move(generators));
    picker.measured_qubits = std::move(measured_qubits).value_or(QubitList{});
    picker.check_qubits = std::move(check_qubits).value_or(QubitList{});
    picker.virtual_zs = std::move(virtual_zs).value_or(std::vector<QubitList>{});
    // Runs only after both the stabilizer group and the measured qubits hold their final values,
    // so it sees the two knowledge sources together.
    require_stabilizers_or_measurements(picker.stabilizer_group, picker.measured_qubits);
    return picker;
}

namespace {

constexpr const char *missing_support = "Please first set the check's support";

}  // namespace

void CheckPicker::set_support(const std::vector<Wire> &wires, const std::vector<PauliLetter> &letters,
                              std::optional<uint64_t> seed) {
    // The group is built first: if this throws, neither the group nor the decoder changes.
    CheckGroup group = CheckGroup::create(circuit, wires, letters, measured_qubits, stabilizer_group);
    try {
        decoder = CheckDecoder::create(circuit, wires, letters, measured_qubits, stabilizer_group, seed);
    } catch (const Cancelled &) {
        throw;  // an interrupted call leaves the picker as it was
    } catch (...) {
        // The decoder keeps its previous value here, so group and decoder may then describe
        // different supports.
        check_group = std::move(group);
        throw;
    }
    check_group = std::move(group);
}

uint64_t CheckPicker::get_dimension() const {
    if (!check_group) {
        throw FatalError(missing_support);
    }
    return check_group->dimension();
}

double CheckPicker::evaluate(const std::vector<bool> &coordinates) const {
    if (!check_group) {
        throw FatalError(missing_support);
    }
    // Coordinates shorter than the dimension count as unset; a set coordinate at or past the
    // dimension is a fatal error.
    const Check check = check_group->get_check(coordinates);
    return require(evaluator, "check evaluator").evaluate(check.pauli, check.measured).value;
}

CheckPicker CheckPicker::commit_check_bv(const std::vector<bool> &coordinates) const {
    // Unlike evaluate, a missing group is reported through require rather than the missing-support
    // message.
    Check check = require(check_group, "check group").get_check(coordinates);
    return commit_check(check.pauli, std::move(check.measured));
}

std::optional<std::pair<CheckPicker, double>> CheckPicker::find_good_checks() const {
    if (!decoder) {
        throw FatalError(missing_support);
    }
    std::optional<std::pair<SparsePauli, std::vector<uint64_t>>> best;
    // Candidates are compared by rank (gamma by its logarithm, which stays finite where gamma itself
    // overflows); the energy returned is the metric's value.
    Energy best_energy{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    for (SparsePauli &candidate : decoder->find_checks()) {
        // The second argument tells the evaluator whether the picker is in measurement mode.
        auto [energy, vzs] = require(evaluator, "check evaluator").score(candidate, !measured_qubits.empty());
        // NaN never compares smaller, so it never becomes best; ties keep the earlier candidate.
        if (energy.rank < best_energy.rank) {
            best_energy = energy;
            best.emplace(std::move(candidate), std::move(vzs));
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return std::make_pair(commit_check(best->first, std::move(best->second)), best_energy.value);
}

void CheckPicker::set_evaluation_data(std::vector<NoiseModel> noise_models, Metric metric, uint64_t ancilla) {
    evaluator = CheckEvaluator{std::move(metric),
                               circuit,
                               to_unoise_models(std::move(noise_models)),
                               stabilizer_group.rows,
                               measured_qubits,
                               check_qubits,
                               virtual_zs,
                               ancilla};
}

double CheckPicker::get_current_energy() const { return require(evaluator, "check evaluator").get_current_energy(); }

// The new picker has no evaluator, check group or decoder; callers must set them again before
// scoring.
CheckPicker CheckPicker::commit_check(const SparsePauli &check, std::vector<uint64_t> vzs) const {
    const uint64_t ancilla = require(evaluator, "check evaluator").ancilla;
    CheckPicker committed;
    committed.circuit = add_check_no_allocate(circuit, check, ancilla);
    // Without the phase fix, inserted checks can report -1 or a random bit even when no error
    // occurs.
    fix_check_phase(committed.circuit, ancilla, vzs);
    committed.measured_qubits = measured_qubits;
    // The ancilla is added only to the knowledge mode already in use, so a picker with no measured
    // qubits never gains one.
    if (!committed.measured_qubits.empty()) {
        committed.measured_qubits.push_back(ancilla);
    }
    committed.stabilizer_group = stabilizer_group;
    if (!committed.stabilizer_group.empty()) {
        committed.stabilizer_group.add_ancilla(ancilla, committed.circuit.nqubits);
    }
    committed.check_qubits = check_qubits;
    // check_qubits and virtual_zs grow together, keeping them paired by position.
    committed.check_qubits.push_back(ancilla);
    committed.virtual_zs = virtual_zs;
    committed.virtual_zs.push_back(std::move(vzs));
    return committed;
}

std::vector<std::pair<Wire, PauliLetter>> CheckPicker::get_uncovered_paulis() const {
    const std::vector<SparsePauli> cumulants = get_check_cumulants(circuit, check_qubits, virtual_zs);
    std::vector<std::pair<Wire, PauliLetter>> uncovered;
    // At least three letters on the input wire of every qubit.
    reserve_checked(uncovered, checked_mul(3, circuit.nqubits, "uncovered Paulis"), "uncovered Paulis");
    for (uint64_t qubit = 0; qubit < circuit.nqubits; ++qubit) {
        // Polled once per qubit so a long scan can be interrupted.
        poll_cancellation();
        for (const Wire &wire : get_all_wires(circuit, qubit)) {
            for (PauliLetter letter = 1; letter <= 3; ++letter) {
                // A cumulant detects the error when it holds a different non-identity letter on
                // that wire, i.e. anticommutes there: cumulant X against error Z is detected,
                // against error X it is not.
                const bool detected = std::any_of(cumulants.begin(), cumulants.end(), [&](const SparsePauli &cumulant) {
                    const PauliLetter seen = cumulant.get(wire);
                    return seen != 0 && seen != letter;
                });
                if (!detected) {
                    uncovered.emplace_back(wire, letter);
                }
            }
        }
    }
    return uncovered;
}

}  // namespace checkpicker
