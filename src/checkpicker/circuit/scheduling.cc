#include "checkpicker/circuit/scheduling.h"

#include <algorithm>
#include <string>
#include <vector>

#include "checkpicker/circuit/wire_queries.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {

namespace {

double gate_duration(GateKind kind) {
    switch (kind) {
        case GateKind::CNOT:
        case GateKind::CZ: return 60.0;
        case GateKind::H:
        case GateKind::SqrtX:
        case GateKind::SqrtXd: return 50.0;
        case GateKind::S:
        case GateKind::Sd: return 0.0;
    }
    throw FatalError("Unknown gate kind " + std::to_string(static_cast<int>(kind)));
}

}  // namespace

std::unordered_map<Wire, double> get_alap_delays(const CliffordCircuit &circuit) {
    // Only the qubits that gates name need a time: size the table by them, not by the qubit count.
    uint64_t named = 0;
    for (uint64_t after = circuit.gates.size(); after > 0; --after) {
        const uint64_t g = after - 1;
        const CliffordGate &gate = circuit.gates[g];
        for (uint64_t k = 0; k < gate.arity(); ++k) {
            const uint64_t q = gate.qubit_at(k);
            check_index(q, circuit.nqubits);
            named = std::max(named, q + 1);
        }
    }
    // Per qubit: the distance from the common end back to the start of its earliest gate seen so far.
    std::vector<double> times(allocatable(named, sizeof(double), "schedule times"), 0.0);
    std::unordered_map<Wire, double> delays;
    for (uint64_t after = circuit.gates.size(); after > 0; --after) {
        const uint64_t g = after - 1;
        poll_cancellation();
        const CliffordGate &gate = circuit.gates[g];
        double end = 0.0;
        for (uint64_t k = 0; k < gate.arity(); ++k) {
            end = std::max(end, at(times, gate.qubit_at(k)));
        }
        for (uint64_t k = 0; k < gate.arity(); ++k) {
            const double wait = end - times[gate.qubit_at(k)];
            if (wait > 0.0) {
                delays.emplace(Wire::after_gate(g, k), wait);
            }
        }
        const double start = end + gate_duration(gate.kind);
        for (uint64_t k = 0; k < gate.arity(); ++k) {
            times[gate.qubit_at(k)] = start;
        }
    }
    return delays;
}

}  // namespace checkpicker
