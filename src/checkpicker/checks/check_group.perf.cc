#include "checkpicker/checks/check_group.h"

#include <numeric>
#include <string>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.perf.h"
#include "checkpicker/circuit/wire_queries.h"
#include "checkpicker/util/perf.h"

namespace checkpicker {

// The check group of every wire of a 500-qubit random circuit, letters X, Y, Z, every qubit measured:
// propagation, the measured rows and the null space, for circuits of growing length.
PERF(check_group_every_wire) {
    constexpr uint64_t nqubits = 500;
    for (uint64_t ngates : {12500, 25000, 50000, 100000}) {
        const CliffordCircuit circuit = perf::random_circuit(nqubits, ngates, 1);
        std::vector<Wire> wires;
        for (uint64_t q = 0; q < nqubits; ++q) {
            for (const Wire &wire : get_all_wires(circuit, q)) wires.push_back(wire);
        }
        std::vector<uint64_t> measured(nqubits);
        std::iota(measured.begin(), measured.end(), 0);
        const uint64_t labels = 3 * wires.size();
        perf::report(
            "n=500 G=" + std::to_string(ngates) + " labels=" + std::to_string(labels),
            [&] { CheckGroup::create(circuit, wires, {1, 2, 3}, measured, StabilizerGroup{}); }, double(labels),
            "labels");
    }
}

}  // namespace checkpicker
