/*
 * Builds the label matrix and searches it for light checks. create propagates each support label
 * to the circuit input and reduces the rows modulo the stabilizer group or the measured qubits'
 * final Zs; with_columns appends extra constraint columns to that matrix. find_checks draws a
 * middle wire and hands off to find_checks_around, which for each letter pair on the middle and
 * last wires asks information set decoding for free labels whose rows cancel the anchors' rows.
 */
#include "checkpicker/checks/check_decoder.h"

#include <algorithm>
#include <utility>

#include "checkpicker/f2/information_set_decoding.h"
#include "checkpicker/f2/null_space.h"
#include "checkpicker/pauli/pauli_propagator.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

CheckDecoder CheckDecoder::create(const CliffordCircuit &circuit, const std::vector<Wire> &wires,
                                  const std::vector<PauliLetter> &letters, const std::vector<uint64_t> &measured_qubits,
                                  const StabilizerGroup &stabilizer_group, std::optional<uint64_t> seed) {
    require_stabilizers_or_measurements(stabilizer_group, measured_qubits);
    BitMatrix matrix = PauliPropagator(circuit).propagate_paulis_from_wires(wires, letters);
    if (!stabilizer_group.empty()) {
        matrix = mult_f2(matrix, stabilizer_group.get_nullspace());
    }
    if (!measured_qubits.empty()) {
        // v·quotient is zero exactly when v is a sum of the back-propagated final Zs: those become
        // the candidate's virtual Zs.
        const BitMatrix final_zs = back_propagate_measurements(circuit, measured_qubits);
        matrix = mult_f2(matrix, transpose(nullspace(transpose(final_zs))));
    }
    return CheckDecoder(seed, std::move(matrix), support_labels(wires, letters), wires);
}

CheckDecoder CheckDecoder::with_columns(const BitMatrix &extra) const {
    // Checked first, so extra[0] below is only read when at least one label exists.
    if (extra.size() != matrix_.size()) {
        throw FatalError("extra decoder columns need one row per label");
    }
    BitMatrix matrix = matrix_;
    for (uint64_t j = 0; j < matrix.size(); ++j) {
        if (extra[j].size() != extra[0].size()) {
            throw FatalError("extra decoder columns need rows of one length");
        }
        matrix[j].insert(matrix[j].end(), extra[j].begin(), extra[j].end());
    }
    // Keeping the seed lets the widened decoder start from the same generator state on each call.
    return CheckDecoder(seed_, std::move(matrix), labels_, wires_);
}

std::vector<SparsePauli> CheckDecoder::find_checks() const {
    // With fewer than two wires there is no middle position besides the last, and choices below
    // would be zero.
    if (wires_.size() < 2) {
        return {};
    }
    // Middle positions run from 0 to size-2; three wires give 2 choices, position 0 or 1.
    const uint64_t choices = wires_.size() - 1;
    if (seed_) {
        // A fresh generator per call makes repeated calls, and copies of the decoder, return the
        // same candidates.
        RandomGenerator generator(*seed_);
        return find_checks_around(uniform_below(generator, choices), generator);
    }
    RandomGenerator &generator = thread_generator();
    return find_checks_around(uniform_below(generator, choices), generator);
}

std::optional<uint64_t> CheckDecoder::find_label(const Wire &wire, PauliLetter letter) const {
    auto found = std::find(labels_.begin(), labels_.end(), Label(wire, letter));
    if (found == labels_.end()) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(found - labels_.begin());
}

std::vector<SparsePauli> CheckDecoder::find_checks_around(uint64_t middle, RandomGenerator &generator) const {
    // The middle wire is any position but the last; max keeps the bound from wrapping below zero.
    check_index(middle, std::max<uint64_t>(wires_.size(), 1) - 1);
    const Wire middle_wire = wires_[middle];
    const Wire last_wire = wires_.back();
    std::vector<uint64_t> free_labels;
    BitMatrix free_rows;
    // Free labels are every label off the two anchor wires; free_rows keeps their order so bit k
    // of a decoding choice maps back through free_labels[k].
    for (uint64_t i = 0; i < labels_.size(); ++i) {
        if (labels_[i].first != middle_wire && labels_[i].first != last_wire) {
            free_labels.push_back(i);
            free_rows.push_back(matrix_[i]);
        }
    }
    std::vector<SparsePauli> candidates;
    for (PauliLetter a = 1; a <= 3; ++a) {
        for (PauliLetter b = 1; b <= 3; ++b) {
            // Pairs using a letter missing from the support have no anchor and are skipped.
            const std::optional<uint64_t> middle_anchor = find_label(middle_wire, a);
            const std::optional<uint64_t> last_anchor = find_label(last_wire, b);
            if (!middle_anchor || !last_anchor) {
                continue;
            }
            // The anchor rows summed: free rows adding up to this syndrome cancel it, making the
            // whole set's rows sum to zero, that is, admissible.
            BitVector syndrome = matrix_[*middle_anchor];
            add_assign(syndrome, matrix_[*last_anchor]);
            // With no free rows only a zero syndrome is solved (by the empty choice).
            const std::optional<BitVector> choice = information_set_decoding(free_rows, syndrome, 1, true, generator);
            if (!choice) {
                continue;
            }
            SparsePauli candidate;
            for (uint64_t k = 0; k < free_labels.size(); ++k) {
                if ((*choice)[k]) {
                    candidate.update(labels_[free_labels[k]].first, labels_[free_labels[k]].second);
                }
            }
            candidate.update(middle_wire, a);
            candidate.update(last_wire, b);
            candidates.push_back(std::move(candidate));
        }
    }
    return candidates;
}

}  // namespace checkpicker
