/*
 * Pushes unsigned operators through the propagator's circuit and reports their letters. Cumulants
 * and wire masks share one walk over the gates that hands each recorded wire's X and Z rows, one
 * bit per operator, to a callback. They differ only in that callback and in whether wires after
 * one-qubit gates are read. propagate_paulis_from_wires walks the other way, from letters placed
 * on wires back to the input, writing each wire's letters when the walk reaches it.
 */
#include "checkpicker/pauli/pauli_propagator.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <utility>

#include "checkpicker/pauli/pauli_set.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

// Packs the operators into one Pauli set, one operator per column. Backward, they start at the
// output: the wires after gate g are read before g is undone, and the input wires once every gate
// is undone. Forward, they start at the input, and gate g's wires are read just after g is
// applied, so input wires are never read.
template <class Record>
void PauliPropagator::propagate_and_record(const std::vector<BitVector> &paulis, bool backward,
                                           bool after_one_qubit_gates, Record &&record) const {
    PauliSet set = PauliSet::from_columns(circuit_->nqubits, paulis);
    const auto record_gate = [&](uint64_t g, const CliffordGate &gate) {
        if (gate.is_two_qubit() || after_one_qubit_gates) {
            // k runs over the gate's operands, so Wire::after_gate(g, k) is the wire leaving
            // operand k.
            for (uint64_t k = 0; k < gate.arity(); ++k) {
                const uint64_t qubit = gate.qubit_at(k);
                record(Wire::after_gate(g, k), set.x_row(qubit), set.z_row(qubit));
            }
        }
    };
    const std::vector<CliffordGate> &gates = circuit_->gates;
    if (backward) {
        // Counts down from size to 1 so the unsigned index never goes below zero; the gate is
        // after − 1.
        for (uint64_t after = gates.size(); after > 0; --after) {
            const uint64_t g = after - 1;
            poll_cancellation();
            record_gate(g, gates[g]);
            conjugate_with_inverse(set, gates[g]);
        }
        for (uint64_t q = 0; q < circuit_->nqubits; ++q) {
            record(Wire::input(q), set.x_row(q), set.z_row(q));
        }
    } else {
        for (uint64_t g = 0; g < gates.size(); ++g) {
            poll_cancellation();
            set.conjugate_with_gate(gates[g]);
            record_gate(g, gates[g]);
        }
    }
}

std::vector<BitVector> PauliPropagator::propagate_paulis_from_wires(const std::vector<Wire> &wires,
                                                                    const std::vector<PauliLetter> &letters) const {
    if (wires.empty()) {
        return {};
    }
    const uint64_t nqubits = circuit_->nqubits;
    std::vector<uint64_t> qubits;
    qubits.reserve(wires.size());
    for (const Wire &wire : wires) {
        qubits.push_back(qubit_of_wire(*circuit_, wire));
        check_index(qubits.back(), nqubits);
    }
    // Checked for overflow before the set of wires × letters operators is allocated; every wire
    // has already been checked against the qubit count.
    const uint64_t noperators = checked_mul(wires.size(), letters.size(), "wire and letter operators");
    // Wires in decreasing time, so that each is written when the sweep reaches its gate.
    std::vector<uint64_t> order(wires.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so wires of equal time keep their given order: times −1, 1, 3, 1 give the order 2,
    // 1, 3, 0.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint64_t a, uint64_t b) { return wires[a].time() > wires[b].time(); });

    PauliSet set = PauliSet::new_empty(nqubits, noperators);
    auto next = order.begin();
    // Steps from the latest wire's time down to −1. Each step writes the letters of the wires
    // standing after gate g, then undoes g, so they travel back with the rest. Gates later than
    // the latest wire are never applied. Step −1 writes the wires of that time and undoes no gate.
    for (int64_t g = wires[order.front()].time(); g >= -1; --g) {
        poll_cancellation();
        for (; next != order.end() && wires[*next].time() == g; ++next) {
            for (uint64_t j = 0; j < letters.size(); ++j) {
                const PauliLetter letter = letters[j];
                if (letter >= 1 && letter <= 3) {
                    // Wire i's letter j goes to column i·L + j, so with four letters wire 1's
                    // third letter is column 6. Codes outside 1 to 3 leave the column as the
                    // identity.
                    set.set_entry(*next * letters.size() + j, qubits[*next], letter_x(letter), letter_z(letter));
                }
            }
        }
        if (g >= 0) {
            conjugate_with_inverse(set, circuit_->gates[static_cast<uint64_t>(g)]);
        }
    }
    return set.get_columns();
}

std::vector<SparsePauli> PauliPropagator::get_cumulants_from_paulis(const std::vector<BitVector> &paulis,
                                                                    bool backward) const {
    std::vector<SparsePauli> cumulants(paulis.size());
    // Only the operators with a letter on the wire are visited, word by word.
    const auto record = [&](const Wire &wire, std::span<const uint64_t> x_row, std::span<const uint64_t> z_row) {
        for (uint64_t w = 0; w < x_row.size(); ++w) {
            // Each 64-bit word holds 64 operators. x | z marks the operators with a letter here,
            // and active &= active − 1 clears the lowest one each turn, so bit 3 of word 1 updates
            // operator 67.
            for (uint64_t active = x_row[w] | z_row[w]; active != 0; active &= active - 1) {
                const int bit = std::countr_zero(active);
                const PauliLetter letter = letter_from_bits((x_row[w] >> bit) & 1, (z_row[w] >> bit) & 1);
                cumulants[w * 64 + static_cast<uint64_t>(bit)].update(wire, letter);
            }
        }
    };
    // false: the cumulants leave out wires after one-qubit gates.
    propagate_and_record(paulis, backward, false, record);
    return cumulants;
}

WireMasks PauliPropagator::get_wire_masks(const std::vector<BitVector> &paulis, bool backward) const {
    WireMasks masks(WireIndex(*circuit_), paulis.size());
    if (paulis.empty()) {
        return masks;  // no letter on any wire: nothing to propagate
    }
    propagate_and_record(paulis, backward, true,
                         [&](const Wire &wire, std::span<const uint64_t> x_row, std::span<const uint64_t> z_row) {
                             // The rows are passed on as they stand, including those after
                             // one-qubit gates.
                             masks.record(masks.wires().index_of(wire), x_row, z_row);
                         });
    return masks;
}

}  // namespace checkpicker
