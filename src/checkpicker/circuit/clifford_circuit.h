// Clifford gates over the seven supported kinds, circuits, and their list form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace checkpicker {

// The kind number is part of the contract: kinds below 2 are the two-qubit gates.
enum class GateKind : uint8_t { CNOT = 0, CZ = 1, H = 2, S = 3, Sd = 4, SqrtX = 5, SqrtXd = 6 };

// The list form of one gate: its name and its qubits.
using GateEntry = std::pair<std::string, std::vector<uint64_t>>;
// The list form of a circuit: its gates in order.
using CircuitList = std::vector<GateEntry>;

struct CliffordGate {
    GateKind kind;
    // Operands in operand order; `second` is meaningful for two-qubit gates only.
    uint64_t first;
    uint64_t second;

    static CliffordGate cnot(uint64_t control, uint64_t target) { return {GateKind::CNOT, control, target}; }
    static CliffordGate cz(uint64_t a, uint64_t b) { return {GateKind::CZ, a, b}; }
    static CliffordGate one_qubit(GateKind kind, uint64_t qubit) { return {kind, qubit, 0}; }
    static CliffordGate h(uint64_t qubit) { return one_qubit(GateKind::H, qubit); }
    static CliffordGate s(uint64_t qubit) { return one_qubit(GateKind::S, qubit); }
    static CliffordGate sd(uint64_t qubit) { return one_qubit(GateKind::Sd, qubit); }
    static CliffordGate sqrt_x(uint64_t qubit) { return one_qubit(GateKind::SqrtX, qubit); }
    static CliffordGate sqrt_xd(uint64_t qubit) { return one_qubit(GateKind::SqrtXd, qubit); }

    bool is_two_qubit() const { return static_cast<uint8_t>(kind) < 2; }
    size_t arity() const { return is_two_qubit() ? 2 : 1; }
    // Operand k in operand order (k = 0 or 1; one-qubit gates answer their qubit for any k).
    uint64_t qubit_at(size_t k) const { return is_two_qubit() && k != 0 ? second : first; }
    bool acts_on(uint64_t qubit) const { return first == qubit || (is_two_qubit() && second == qubit); }
    CliffordGate inverse() const {
        switch (kind) {
            case GateKind::S: return {GateKind::Sd, first, second};
            case GateKind::Sd: return {GateKind::S, first, second};
            case GateKind::SqrtX: return {GateKind::SqrtXd, first, second};
            case GateKind::SqrtXd: return {GateKind::SqrtX, first, second};
            default: return *this;
        }
    }

    // Reads a gate from its name and the start of its qubit list; items beyond the operands are ignored.
    static CliffordGate from_vec(std::string_view name, const std::vector<uint64_t> &qubits);
    static GateEntry to_vec(const CliffordGate &gate);

    friend bool operator==(const CliffordGate &a, const CliffordGate &b) {
        return a.kind == b.kind && a.first == b.first && (!a.is_two_qubit() || a.second == b.second);
    }
};

const char *gate_name(GateKind kind);
// Refuses a gate kind outside the seven.
[[noreturn]] void throw_invalid_gate_kind(GateKind kind);

struct CliffordCircuit {
    uint64_t nqubits = 0;
    std::vector<CliffordGate> gates;

    // nqubits is one more than the largest qubit named anywhere in the list, ignored items included.
    static CliffordCircuit from_vec(const CircuitList &list);
    CircuitList to_vec() const;
    // The inverse circuit: gates reversed, each replaced by its inverse.
    static CliffordCircuit dagger(const CliffordCircuit &circuit);

    friend bool operator==(const CliffordCircuit &, const CliffordCircuit &) = default;
};

}  // namespace checkpicker
