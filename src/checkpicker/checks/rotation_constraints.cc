/*
 * Builds, for each label and each rotation, a bit saying whether the label both passes the
 * rotation and anticommutes with its axis, comparing both operators at the circuit input.
 * axes_at_input moves every axis back in one sweep over the gates, label_rows moves each distinct
 * wire's X and Z back once and adds them per letter, and rotation_columns combines the two with
 * the PassingLabels side. rotation_safe_decoder appends a basis of these columns to a decoder,
 * while is_rotation_safe sums the rows of a single check. The long loops poll for cancellation
 * between steps.
 */
#include "checkpicker/checks/rotation_constraints.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "checkpicker/f2/column_space.h"
#include "checkpicker/pauli/pauli_propagator.h"
#include "checkpicker/pauli/pauli_set.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

namespace {

constexpr PauliLetter X = 1, Z = 3;

// Every axis at the circuit input, in one backward pass over the gates: an axis is written when the
// walk reaches the point right before its gate, then moved back with everything already written.
PauliSet axes_at_input(const CliffordCircuit &circuit, const std::vector<PauliRotation> &rotations) {
    const uint64_t ngates = circuit.gates.size();
    for (const PauliRotation &rotation : rotations) {
        // A place equal to the gate count is allowed (after every gate); anything larger is an
        // index error raised before any work.
        check_index(rotation.before_gate, ngates + 1);
    }
    PauliSet axes = PauliSet::new_empty(circuit.nqubits, rotations.size());
    std::vector<uint64_t> order(rotations.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorted by place, largest first, and stable so that equal places keep their input order; the
    // walk below consumes them from the last point back.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint64_t a, uint64_t b) { return rotations[a].before_gate > rotations[b].before_gate; });
    auto next = order.begin();
    // Starts at the largest place, or at 0 with no rotations, which returns the empty set at once.
    // Example with 2 gates and axes at 2 and 0: the axis at 2 is written, then moved through gate
    // 1 and gate 0, and the axis at 0 is written last and never moved.
    for (uint64_t point = order.empty() ? 0 : rotations[order.front()].before_gate;; --point) {
        for (; next != order.end() && rotations[*next].before_gate == point; ++next) {
            for (const auto &[qubit, letter] : rotations[*next].axis) {
                axes.set_entry(*next, qubit, letter_x(letter), letter_z(letter));
            }
        }
        // Point 0 is tested before the decrement, so the unsigned counter never wraps.
        if (point == 0) {
            return axes;
        }
        poll_cancellation();
        // Signs are never read: the letters of a gate's conjugation are those of its inverse's.
        axes.conjugate_letters_with(circuit.gates[point - 1]);
    }
}

// Every label's operator at the circuit input, each distinct wire's X and Z moved back once.
std::vector<BitVector> label_rows(const CliffordCircuit &circuit, const std::vector<Label> &labels) {
    std::vector<Wire> wires;
    // Each distinct wire gets a number in first-seen order, so a wire used with several letters is
    // propagated only once.
    std::unordered_map<Wire, uint64_t> wire_numbers;
    std::vector<uint64_t> numbers;
    numbers.reserve(labels.size());
    for (const auto &[wire, letter] : labels) {
        const auto [found, added] = wire_numbers.try_emplace(wire, wires.size());
        if (added) {
            wires.push_back(wire);
        }
        numbers.push_back(found->second);
    }
    // Two images per wire, X then Z, so wire k's images sit at 2k and 2k+1.
    const std::vector<BitVector> x_and_z = PauliPropagator(circuit).propagate_paulis_from_wires(wires, {X, Z});
    std::vector<BitVector> rows;
    rows.reserve(labels.size());
    for (uint64_t j = 0; j < labels.size(); ++j) {
        BitVector row(2 * circuit.nqubits, false);
        const PauliLetter letter = labels[j].second;
        // Y sets both the X and the Z bits, so its row is the sum of the two images; signs are
        // dropped.
        if (letter_x(letter)) add_assign(row, x_and_z[2 * numbers[j]]);
        if (letter_z(letter)) add_assign(row, x_and_z[2 * numbers[j] + 1]);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

PassingLabels passing_labels(const std::vector<uint64_t> &measured_qubits) {
    return measured_qubits.empty() ? PassingLabels::later : PassingLabels::earlier;
}

BitMatrix rotation_columns(const CliffordCircuit &circuit, const std::vector<Label> &labels,
                           const std::vector<PauliRotation> &rotations, PassingLabels passing) {
    const PauliSet axes = axes_at_input(circuit, rotations);
    const std::vector<BitVector> rows = label_rows(circuit, labels);
    const uint64_t n = circuit.nqubits;
    BitMatrix table;
    table.reserve(labels.size());
    // One bit per rotation, packed in 64-bit words and reused for each label.
    std::vector<uint64_t> anticommuting(axes.words_per_row());
    for (uint64_t j = 0; j < labels.size(); ++j) {
        poll_cancellation();
        // The axes that anticommute with row j, all at once: an X of the row meets the axes' Z rows, a
        // Z of the row their X rows.
        std::fill(anticommuting.begin(), anticommuting.end(), 0);
        for (uint64_t q = 0; q < n; ++q) {
            if (rows[j][q]) add_words(anticommuting, axes.z_row(q));
            if (rows[j][n + q]) add_words(anticommuting, axes.x_row(q));
        }
        const int64_t time = labels[j].first.time();
        BitVector bits(rotations.size(), false);
        for (uint64_t r = 0; r < rotations.size(); ++r) {
            // Earlier means the wire's time is strictly below the rotation's gate; later takes the
            // rest, equal times included. A wire after gate 0 (time 0) is later for a rotation
            // before gate 0 and earlier for one before gate 1.
            const bool earlier = time < static_cast<int64_t>(rotations[r].before_gate);
            const bool passes = passing == PassingLabels::earlier ? earlier : !earlier;
            bits[r] = passes && ((anticommuting[r / 64] >> (r % 64)) & 1);
        }
        table.push_back(std::move(bits));
    }
    return table;
}

CheckDecoder rotation_safe_decoder(const CliffordCircuit &circuit, const CheckDecoder &decoder,
                                   const std::vector<PauliRotation> &rotations, PassingLabels passing) {
    // column_space_basis drops dependent columns, so the decoder gains one constraint per
    // independent column, not one per rotation.
    return decoder.with_columns(column_space_basis(rotation_columns(circuit, decoder.labels(), rotations, passing)));
}

bool is_rotation_safe(const CliffordCircuit &circuit, const SparsePauli &check,
                      const std::vector<PauliRotation> &rotations, PassingLabels passing) {
    // Each letter of the check becomes one label, so the rows come from its own support only.
    const std::vector<Label> labels(check.begin(), check.end());
    BitVector sum(rotations.size(), false);
    // Summed over F2, each column gives the parity of passing labels that anticommute with that
    // rotation's axis. The check is safe only if every parity is even; with no rotations the sum
    // is empty and the check is safe.
    for (const BitVector &row : rotation_columns(circuit, labels, rotations, passing)) {
        add_assign(sum, row);
    }
    return std::none_of(sum.begin(), sum.end(), [](bool bit) { return bit; });
}

}  // namespace checkpicker
