/*
 * Times gamma_apx on measured circuits of growing size, building a new Coverage each run and
 * reporting the time per gate.
 */
#include "checkpicker/evaluation/check_coverage.h"

#include <cstdlib>
#include <utility>

#include "checkpicker/evaluation/measured_circuit.perf.h"
#include "checkpicker/util/perf.h"

namespace checkpicker {

PERF(gamma) {
    for (const auto &[nqubits, ngates] : {std::pair{20, 200}, {50, 2000}, {100, 5000}, {200, 20000}}) {
        const perf::MeasuredCircuit setting(nqubits, ngates);
        perf::report(
            setting.name(),
            [&] {
                Coverage coverage(setting.circuit, setting.noise);
                coverage.set_logical_cumulants({}, setting.measured);
                // Gamma is an exponential and never negative, so the abort never fires.
                if (coverage.gamma_apx() < 0) std::abort();  // keeps the call
            },
            double(ngates), "gates");
    }
}

}  // namespace checkpicker
