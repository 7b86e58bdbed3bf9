#include "checkpicker/evaluation/range_rows.h"

#include <utility>

#include "checkpicker/evaluation/measured_circuit.perf.h"
#include "checkpicker/util/perf.h"

namespace checkpicker {

// What the carrier pays for each range it hands over, beside what it pays to carry the observables
// anyway: compare with `gamma` on one thread, which carries and judges every gate.
PERF(range_rows) {
    for (const auto &[nqubits, ngates] : {std::pair<uint64_t, uint64_t>{50, 2000}, {100, 5000}, {200, 20000}}) {
        const perf::MeasuredCircuit setting(nqubits, ngates);
        const std::vector<CliffordGate> &gates = setting.circuit.gates;
        PauliSet at_output = PauliSet::new_empty(nqubits, nqubits);
        for (uint64_t q = 0; q < nqubits; ++q) at_output.set_entry(q, q, false, true);
        PauliSet carried = at_output;
        perf::report(
            setting.name() + " carried",
            [&] {
                carried = at_output;
                for (uint64_t past = gates.size(); past > 0; --past) carried.conjugate_letters_with(gates[past - 1]);
            },
            double(ngates), "gates");
        RangeRows rows;
        perf::report(
            setting.name() + " carried and recorded",
            [&] {
                carried = at_output;
                for (uint64_t end = gates.size(); end > 0; end -= std::min<uint64_t>(end, 512)) {
                    rows.record(carried, gates, end - std::min<uint64_t>(end, 512), end, {});
                }
            },
            double(ngates), "gates");
    }
}

}  // namespace checkpicker
