/*
 * Checks the as-late-as-possible delays against hand-worked schedules and against index errors for
 * qubits past the count. A randomized check replays the reported waits and requires the two
 * operands of every two-qubit gate to meet in step. A last test feeds wrong delays to the replay
 * to show that it catches them.
 */
#include "checkpicker/circuit/scheduling.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

using Delays = std::unordered_map<Wire, double>;
using G = CliffordGate;

TEST(AlapDelays, KnownSchedules) {
    struct Case {
        std::string name;
        CliffordCircuit circuit;
        Delays expected;
    };
    // Traced for "CZ then H then CZ", working back from the end: CZ(1, 2) starts 60 before the end
    // on qubits 1 and 2. H(0) starts 50 before it on qubit 0. CZ(0, 1) must then end 60 before the
    // end, so qubit 0 waits 60 - 50 = 10 after it, and qubit 1 does not wait.
    const std::vector<Case> cases = {
        {"empty circuit", {3, {}}, {}},
        {"one-qubit gates only", {2, {G::h(0), G::sqrt_x(1), G::s(0), G::sqrt_xd(0)}}, {}},
        {"single CZ", {2, {G::cz(0, 1)}}, {}},
        {"H after CZ on the second qubit", {2, {G::cz(0, 1), G::h(1)}}, {{Wire::after_gate(0, 0), 50.0}}},
        {"H on the first qubit", {2, {G::cnot(0, 1), G::h(0)}}, {{Wire::after_gate(0, 1), 50.0}}},
        {"CZ then H then CZ", {3, {G::cz(0, 1), G::h(0), G::cz(1, 2)}}, {{Wire::after_gate(0, 0), 10.0}}},
        {"S takes no time", {2, {G::cz(0, 1), G::s(1), G::sd(0)}}, {}},
        {"chain of CNOTs",
         {4, {G::cnot(0, 1), G::cnot(1, 2), G::cnot(1, 3)}},
         {{Wire::after_gate(1, 1), 60.0}, {Wire::after_gate(0, 0), 120.0}}},
        {"wait after the last gate before a longer qubit ends",
         {3, {G::cz(0, 1), G::cz(1, 2), G::h(2), G::sqrt_x(2)}},
         {{Wire::after_gate(0, 0), 160.0}, {Wire::after_gate(1, 0), 100.0}}},
        {"qubits beyond the gates are allowed", {5, {G::cz(1, 0), G::h(0)}}, {{Wire::after_gate(0, 0), 50.0}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(get_alap_delays(c.circuit), c.expected) << c.name;
    }
}

TEST(AlapDelays, QubitBeyondTheCountIsAnIndexError) {
    // A CZ on qubit 1 in a one-qubit circuit, and H on qubit 2 in a two-qubit circuit, both fail
    // the index check.
    EXPECT_THROW(get_alap_delays(CliffordCircuit{1, {G::cz(0, 1)}}), FatalError);
    EXPECT_THROW(get_alap_delays(CliffordCircuit{2, {G::cz(0, 1), G::h(2)}}), FatalError);
}

// Restates the durations apart from the scheduler, so the replay checks against its own table. -1
// is returned only for a value outside the enum.
double duration_of(const CliffordGate &gate) {
    switch (gate.kind) {
        case GateKind::CNOT: return 60;
        case GateKind::CZ: return 60;
        case GateKind::H: return 50;
        case GateKind::S: return 0;
        case GateKind::Sd: return 0;
        case GateKind::SqrtX: return 50;
        case GateKind::SqrtXd: return 50;
    }
    return -1;
}

// Two distinct qubits are drawn for every kind, which ends because there are at least two qubits.
// second is then zeroed for one-qubit kinds, so the gates match those the factory functions build.
CliffordCircuit random_circuit(std::mt19937_64 &rng) {
    const uint64_t nqubits = std::uniform_int_distribution<uint64_t>(2, 6)(rng);
    const size_t ngates = std::uniform_int_distribution<size_t>(0, 30)(rng);
    std::uniform_int_distribution<uint64_t> qubit(0, nqubits - 1);
    std::uniform_int_distribution<int> kind(0, 6);
    CliffordCircuit circuit{nqubits, {}};
    for (size_t i = 0; i < ngates; ++i) {
        const auto gate_kind = static_cast<GateKind>(kind(rng));
        const uint64_t a = qubit(rng);
        uint64_t b = qubit(rng);
        while (b == a) b = qubit(rng);
        circuit.gates.push_back({gate_kind, a, b});
        if (!circuit.gates.back().is_two_qubit()) circuit.gates.back().second = 0;
    }
    return circuit;
}

// Replays the reported waits forward in time. Each qubit starts after its unreported initial wait,
// chosen so that it ends at the common end; the waits are right exactly when both operands of every
// two-qubit gate then reach it at the same moment. As-late-as-possible means a gate waits only for
// its later operand, so at most one of its outputs waits.
void expect_consistent_schedule(const CliffordCircuit &circuit, const Delays &delays) {
    // Every entry must follow a two-qubit gate that exists, name one of its outputs, and be
    // positive; the initial wait is never reported.
    for (const auto &[wire, wait] : delays) {
        ASSERT_FALSE(wire.is_input());
        ASSERT_LT(wire.gate(), circuit.gates.size());
        const CliffordGate &gate = circuit.gates[wire.gate()];
        EXPECT_TRUE(gate.is_two_qubit()) << "wait after one-qubit gate " << wire.gate();
        EXPECT_LT(wire.position(), gate.arity());
        EXPECT_GT(wait, 0.0);
    }
    auto wait_after = [&](uint64_t g, uint64_t k) {
        auto found = delays.find(Wire::after_gate(g, k));
        return found == delays.end() ? 0.0 : found->second;
    };
    // busy[q] sums the durations and reported waits on qubit q; the largest sum fixes the common
    // end.
    std::vector<double> busy(circuit.nqubits, 0.0);
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        const CliffordGate &gate = circuit.gates[g];
        for (uint64_t k = 0; k < gate.arity(); ++k) {
            busy[gate.qubit_at(k)] += duration_of(gate) + wait_after(g, k);
        }
        if (gate.is_two_qubit()) {
            EXPECT_TRUE(wait_after(g, 0) == 0.0 || wait_after(g, 1) == 0.0) << "both outputs of gate " << g << " wait";
        }
    }
    const double end = *std::max_element(busy.begin(), busy.end());
    std::vector<double> clock(circuit.nqubits);
    // Each qubit starts late by its gap to the common end. For CZ(0, 1), H(0), CZ(1, 2) with a
    // wait of 10 after gate 0 on qubit 0, the sums are 120, 120 and 60, so qubit 2 starts at 60.
    for (uint64_t q = 0; q < circuit.nqubits; ++q) clock[q] = end - busy[q];
    for (uint64_t g = 0; g < circuit.gates.size(); ++g) {
        const CliffordGate &gate = circuit.gates[g];
        if (gate.is_two_qubit()) {
            // Compared before the clocks advance, which is when the gate starts.
            EXPECT_EQ(clock[gate.first], clock[gate.second]) << "operands of gate " << g << " are out of step";
        }
        for (uint64_t k = 0; k < gate.arity(); ++k) {
            clock[gate.qubit_at(k)] += duration_of(gate) + wait_after(g, k);
        }
    }
}

TEST(AlapDelays, RandomCircuitsGiveSchedulesWhereEveryQubitEndsTogether) {
    std::mt19937_64 rng(20240611);
    for (int trial = 0; trial < 300; ++trial) {
        const CliffordCircuit circuit = random_circuit(rng);
        SCOPED_TRACE(trial);
        expect_consistent_schedule(circuit, get_alap_delays(circuit));
        // Stops at the first failing trial, so one defect does not produce hundreds of repeated
        // reports.
        if (HasFailure()) return;
    }
}

TEST(AlapDelays, ReplayCatchesAWrongSchedule) {
    const CliffordCircuit circuit{3, {G::cz(0, 1), G::h(0), G::cz(1, 2)}};
    // With no waits, the sums are 110, 120 and 60, so qubit 0 starts at 10 and qubit 1 at 0, and
    // the first CZ is out of step. Putting 10 on the other output gives sums of 110 and 130, which
    // are out of step again.
    EXPECT_NONFATAL_FAILURE(expect_consistent_schedule(circuit, {}), "out of step");
    EXPECT_NONFATAL_FAILURE(expect_consistent_schedule(circuit, {{Wire::after_gate(0, 1), 10.0}}), "out of step");
    // Here the sums are all 130 on qubits 0 and 1, and the replay stays in step, so only the check
    // that both outputs of one gate wait fires.
    EXPECT_NONFATAL_FAILURE(
        expect_consistent_schedule(circuit, {{Wire::after_gate(0, 0), 20.0}, {Wire::after_gate(0, 1), 10.0}}),
        "both outputs");
}

}  // namespace
}  // namespace checkpicker
