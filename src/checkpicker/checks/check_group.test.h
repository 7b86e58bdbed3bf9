// Random circuits and supports, and independent oracles, shared by the tests of the check group and
// of the check decoder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "checkpicker/checks/check_gadget.h"
#include "checkpicker/checks/stabilizer_group.h"
#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/circuit/wire.h"
#include "checkpicker/circuit/wire_queries.h"
#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/pauli/pauli_like.h"
#include "checkpicker/pauli/pauli_set.h"
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker::check_space_testing {

inline uint64_t draw(std::mt19937_64 &rng, uint64_t low, uint64_t high) {
    return std::uniform_int_distribution<uint64_t>(low, high)(rng);
}

// The operator at the circuit input of a Pauli on wires: every letter moved back on its own through
// the gates up to its wire, the results multiplied (signs dropped).
inline BitVector input_operator(const CliffordCircuit &circuit, const SparsePauli &pauli) {
    BitVector total(2 * circuit.nqubits, false);
    for (const auto &[wire, letter] : pauli) {
        PauliSet single = PauliSet::new_empty(circuit.nqubits, 1);
        single.set_entry(0, qubit_of_wire(circuit, wire), letter_x(letter), letter_z(letter));
        for (int64_t g = wire.time(); g >= 0; --g) {
            conjugate_with_inverse(single, circuit.gates[static_cast<uint64_t>(g)]);
        }
        add_assign(total, single.get_as_vec_bool(0).second);
    }
    return total;
}

inline SparsePauli single_letter(const Wire &wire, PauliLetter letter) {
    SparsePauli pauli;
    pauli.update(wire, letter);
    return pauli;
}

// The final Z of a qubit at the circuit input: Z on the qubit's last wire, moved back.
inline BitVector final_z_at_input(const CliffordCircuit &circuit, uint64_t qubit) {
    return input_operator(circuit, single_letter(get_last_wire(circuit, qubit), 3));
}

inline uint64_t rank(BitMatrix rows) {
    if (rows.empty()) {
        return 0;
    }
    row_echelon(rows, rows.size());
    uint64_t nonzero = 0;
    for (const BitVector &row : rows) {
        nonzero += std::find(row.begin(), row.end(), true) != row.end();
    }
    return nonzero;
}

inline bool in_span(BitMatrix rows, const BitVector &v) {
    const uint64_t before = rank(rows);
    rows.push_back(v);
    return rank(rows) == before;
}

// What the caller knows about the circuit: nothing, that the input is |0...0> (Z on every data
// qubit stabilizes it), or the final Z outcomes of some data qubits.
enum class Knowledge { none, zero_state, measurements };

// Arbitrary generator rows on n qubits, from one up to 2n + 1 of them: possibly non-commuting, even
// of full rank.
inline StabilizerGroup random_stabilizer_rows(std::mt19937_64 &rng, uint64_t n) {
    BitMatrix generators(draw(rng, 1, 2 * n + 1), BitVector(2 * n, false));
    for (BitVector &row : generators) {
        for (uint64_t k = 0; k < 2 * n; ++k) row[k] = draw(rng, 0, 1);
    }
    return StabilizerGroup(generators);
}

// A circuit on data qubits 0..data_qubits-1 followed by qubits no gate touches; `ancilla` is the
// first of those.
struct Scenario {
    CliffordCircuit circuit;
    uint64_t data_qubits;
    uint64_t ancilla;
    std::vector<Wire> wires;
    std::vector<PauliLetter> letters;
    std::vector<uint64_t> measured;
    StabilizerGroup stabilizers;
};

// What the caller knows, as operators at the input: products of them are the admissible operators.
inline BitMatrix known_operators(const Scenario &scenario) {
    BitMatrix known = scenario.stabilizers.rows;
    for (uint64_t q : scenario.measured) {
        known.push_back(final_z_at_input(scenario.circuit, q));
    }
    return known;
}

inline CliffordCircuit random_circuit(std::mt19937_64 &rng, uint64_t data_qubits, uint64_t free_qubits,
                                      uint64_t ngates) {
    CliffordCircuit circuit{data_qubits + free_qubits, {}};
    for (uint64_t g = 0; g < ngates; ++g) {
        const GateKind kind = static_cast<GateKind>(draw(rng, data_qubits >= 2 ? 0 : 2, 6));
        const uint64_t first = draw(rng, 0, data_qubits - 1);
        uint64_t second = draw(rng, 0, data_qubits - 1);
        if (data_qubits >= 2) {
            while (second == first) {
                second = draw(rng, 0, data_qubits - 1);
            }
        }
        circuit.gates.push_back(CliffordGate{kind, first, second});
    }
    return circuit;
}

// Wires drawn with repeats among the input wires of the data qubits and every wire after a gate.
inline std::vector<Wire> random_wires(std::mt19937_64 &rng, const CliffordCircuit &circuit, uint64_t data_qubits,
                                      uint64_t count) {
    std::vector<Wire> all;
    for (uint64_t q = 0; q < data_qubits; ++q) {
        all.push_back(Wire::input(q));
    }
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        for (const Wire &wire : get_wires(circuit.gates[g], g)) {
            all.push_back(wire);
        }
    }
    std::vector<Wire> wires;
    for (uint64_t i = 0; i < count; ++i) {
        wires.push_back(all[draw(rng, 0, all.size() - 1)]);
    }
    return wires;
}

// X, Y and Z in a random order, sometimes with a letter left out.
inline std::vector<PauliLetter> random_letters(std::mt19937_64 &rng) {
    std::vector<PauliLetter> letters = {1, 2, 3};
    std::shuffle(letters.begin(), letters.end(), rng);
    if (draw(rng, 0, 3) == 0) {
        letters.pop_back();
    }
    return letters;
}

inline Scenario random_scenario(std::mt19937_64 &rng, Knowledge knowledge) {
    Scenario scenario;
    scenario.data_qubits = draw(rng, 1, 4);
    scenario.ancilla = scenario.data_qubits;
    scenario.circuit = random_circuit(rng, scenario.data_qubits, 2, draw(rng, 0, 8));
    scenario.wires = random_wires(rng, scenario.circuit, scenario.data_qubits, draw(rng, 2, 6));
    scenario.letters = random_letters(rng);
    const uint64_t n = scenario.circuit.nqubits;
    if (knowledge == Knowledge::zero_state) {
        BitMatrix generators;
        for (uint64_t q = 0; q < scenario.data_qubits; ++q) {
            generators.emplace_back(2 * n, false);
            generators.back()[n + q] = true;
        }
        scenario.stabilizers = StabilizerGroup(generators);
    }
    if (knowledge == Knowledge::measurements) {
        for (uint64_t m = draw(rng, 1, 3); m > 0; --m) {
            scenario.measured.push_back(draw(rng, 0, scenario.data_qubits - 1));
        }
    }
    return scenario;
}

// Trials cycle through the three modes; every other input-state trial swaps its stabilizers for
// arbitrary rows, even non-commuting or of full rank.
inline Scenario scenario_for_trial(std::mt19937_64 &rng, int trial) {
    const Knowledge knowledge = static_cast<Knowledge>(trial % 3);
    Scenario scenario = random_scenario(rng, knowledge);
    if (knowledge == Knowledge::zero_state && trial % 2 == 0) {
        scenario.stabilizers = random_stabilizer_rows(rng, scenario.circuit.nqubits);
    }
    return scenario;
}

inline std::string describe(const Wire &wire) {
    return wire.is_input() ? "(-1, " + std::to_string(wire.input_qubit()) + ")"
                           : "(" + std::to_string(wire.gate()) + ", " + std::to_string(wire.position()) + ")";
}

// Entries sorted, so that equal operators read the same.
inline std::string describe(const SparsePauli &pauli) {
    std::vector<std::string> entries;
    for (const auto &[wire, letter] : pauli) {
        entries.push_back(describe(wire) + ":" + "IXYZ"[letter & 3]);
    }
    std::sort(entries.begin(), entries.end());
    std::string text = "{";
    for (const std::string &entry : entries) {
        text += " " + entry;
    }
    return text + " }";
}

inline std::string describe(const std::vector<SparsePauli> &paulis) {
    std::string text;
    for (const SparsePauli &pauli : paulis) {
        text += describe(pauli) + " ";
    }
    return text;
}

// Enough to rebuild a failing case by hand.
inline std::string describe(const Scenario &scenario) {
    std::string text = "nqubits " + std::to_string(scenario.circuit.nqubits) + ", gates";
    for (const auto &[name, qubits] : scenario.circuit.to_vec()) {
        text += " " + name;
        for (uint64_t q : qubits) {
            text += " " + std::to_string(q);
        }
        text += ";";
    }
    text += " wires";
    for (const Wire &wire : scenario.wires) {
        text += " " + describe(wire);
    }
    text += ", letters";
    for (PauliLetter letter : scenario.letters) {
        text += " " + std::to_string(letter);
    }
    text += ", measured";
    for (uint64_t q : scenario.measured) {
        text += " " + std::to_string(q);
    }
    text += scenario.stabilizers.empty() ? ", no stabilizers" : ", stabilizers";
    return text;
}

// The observable that the check's outcome reports (Z on the ancilla and on every virtual Z, at the
// end), carried back to the input of the circuit with the check inserted through the ancilla and,
// when asked, its phase fixed: (sign bit, bit vector).
inline std::pair<bool, BitVector> reported_observable_at_input(const Scenario &scenario, const SparsePauli &pauli,
                                                               const std::vector<uint64_t> &virtual_zs,
                                                               bool fix_phase) {
    CliffordCircuit circuit = add_check_no_allocate(scenario.circuit, pauli, scenario.ancilla);
    if (fix_phase) {
        fix_check_phase(circuit, scenario.ancilla, virtual_zs);
    }
    PauliSet observable = PauliSet::new_empty(circuit.nqubits, 1);
    observable.set_entry(0, scenario.ancilla, false, true);
    for (uint64_t qubit : virtual_zs) {
        observable.set_entry(0, qubit, false, true);
    }
    conjugate_with_circuit_inverse(observable, circuit);
    return observable.get_as_vec_bool(0);
}

// The outcome is a deterministic +1 without errors, on every input state the caller allows, when the
// observable at the input is +Z on the ancilla (which starts in |0>) times the identity, or, for
// the input |0...0>, times Z on data qubits only. Any X part, a minus sign, or a Z on another fresh
// qubit would make it random or -1.
inline ::testing::AssertionResult reports_plus_one(const Scenario &scenario,
                                                   const std::pair<bool, BitVector> &observable) {
    const auto &[negative, bits] = observable;
    const uint64_t n = scenario.circuit.nqubits;
    std::string problems;
    if (negative) {
        problems += " sign -;";
    }
    for (uint64_t q = 0; q < n; ++q) {
        const bool z = bits[n + q];
        if (bits[q]) {
            problems += " X on qubit " + std::to_string(q) + ";";
        }
        if (q == scenario.ancilla && !z) {
            problems += " no Z on the ancilla;";
        }
        const bool z_allowed = !scenario.stabilizers.empty() && q < scenario.data_qubits;
        if (q != scenario.ancilla && z && !z_allowed) {
            problems += " Z on qubit " + std::to_string(q) + ";";
        }
    }
    if (problems.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "observable at the input:" << problems;
}

}  // namespace checkpicker::check_space_testing
