// As-late-as-possible scheduling with fixed gate durations: how long each gate output waits.
#pragma once

#include <unordered_map>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/circuit/wire.h"

namespace checkpicker {

// Schedules every gate as late as possible, all qubits ending together, with the durations
// CNOT 60, CZ 60, H 50, S 0, Sd 0, SqrtX 50, SqrtXd 50. Maps the wire after a gate to the time its
// qubit then waits before its next gate (or the common end); only strictly positive waits appear,
// and the wait before a qubit's first gate is never reported. A qubit at or above the circuit's
// qubit count is an index error.
std::unordered_map<Wire, double> get_alap_delays(const CliffordCircuit &circuit);

}  // namespace checkpicker
