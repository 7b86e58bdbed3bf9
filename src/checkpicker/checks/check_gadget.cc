#include "checkpicker/checks/check_gadget.h"

#include <algorithm>
#include <string>
#include <utility>

#include "checkpicker/pauli/check_operators.h"
#include "checkpicker/pauli/pauli_like.h"
#include "checkpicker/pauli/pauli_set.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

namespace {

// The gates that apply `letter` on `qubit` controlled by `ancilla`.
void append_controlled_pauli(std::vector<CliffordGate> &gates, PauliLetter letter, uint64_t qubit, uint64_t ancilla) {
    switch (letter) {
        case 1:
            gates.insert(gates.end(),
                         {CliffordGate::h(qubit), CliffordGate::cz(ancilla, qubit), CliffordGate::h(qubit)});
            return;
        case 2:
            gates.insert(gates.end(),
                         {CliffordGate::sqrt_x(qubit), CliffordGate::cz(ancilla, qubit), CliffordGate::sqrt_xd(qubit)});
            return;
        case 3: gates.push_back(CliffordGate::cz(ancilla, qubit)); return;
        default: throw FatalError("Identity Pauli in check :thinking: pauli = " + std::to_string(letter));
    }
}

}  // namespace

CliffordCircuit add_check_no_allocate(const CliffordCircuit &circuit, const SparsePauli &check, uint64_t ancilla) {
    // Entries by the time their wire begins, input wires first; equal times keep the check's
    // (unspecified) order, which only reorders gadgets on different qubits.
    std::vector<std::pair<Wire, PauliLetter>> entries(check.begin(), check.end());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.first.time() < b.first.time(); });
    // Scanned without a branch per gate: gate kinds come in no predictable order, and every candidate
    // a picker scores pays for this scan before its sweep.
    bool used = false;
    for (const CliffordGate &gate : circuit.gates) {
        used |= (gate.first == ancilla) | (gate.is_two_qubit() & (gate.second == ancilla));
    }
    if (used) {
        throw FatalError("Ancilla " + std::to_string(ancilla) + " is already used in the circuit");
    }
    // One pass: every gadget lands directly after the gate where its wire begins, behind the
    // gadgets already placed there.
    std::vector<CliffordGate> gates{CliffordGate::h(ancilla)};
    gates.reserve(circuit.gates.size() + 3 * entries.size() + 2);
    size_t next_gate = 0;
    for (const auto &[wire, letter] : entries) {
        uint64_t qubit;
        if (wire.is_input()) {
            qubit = wire.input_qubit();
        } else {
            const CliffordGate &gate = at(circuit.gates, wire.gate());
            if (next_gate <= wire.gate()) {
                gates.insert(gates.end(), circuit.gates.begin() + static_cast<std::ptrdiff_t>(next_gate),
                             circuit.gates.begin() + static_cast<std::ptrdiff_t>(wire.gate() + 1));
                next_gate = wire.gate() + 1;
            }
            qubit = gate.qubit_at(wire.position());
        }
        append_controlled_pauli(gates, letter, qubit, ancilla);
    }
    gates.insert(gates.end(), circuit.gates.begin() + static_cast<std::ptrdiff_t>(next_gate), circuit.gates.end());
    gates.push_back(CliffordGate::h(ancilla));
    return {circuit.nqubits, std::move(gates)};
}

void fix_check_phase(CliffordCircuit &circuit, uint64_t ancilla, const std::vector<uint64_t> &vzs) {
    PauliSet observable = check_observable(circuit.nqubits, ancilla, vzs);
    conjugate_with_circuit_inverse(observable, circuit);
    auto first_h = std::find(circuit.gates.begin(), circuit.gates.end(), CliffordGate::h(ancilla));
    if (first_h == circuit.gates.end()) {
        throw FatalError("No Hadamard on ancilla found");
    }
    const auto [negative, bits] = observable.get_as_vec_bool(0);
    const bool x = bits[ancilla];
    std::vector<CliffordGate> phase;
    if (x) {
        phase.push_back(negative ? CliffordGate::s(ancilla) : CliffordGate::sd(ancilla));
    } else if (negative) {
        phase = {CliffordGate::s(ancilla), CliffordGate::s(ancilla)};
    }
    circuit.gates.insert(first_h + 1, phase.begin(), phase.end());
}

}  // namespace checkpicker
