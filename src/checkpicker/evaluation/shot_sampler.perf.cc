#include "checkpicker/evaluation/shot_sampler.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "checkpicker/evaluation/check_coverage.h"
#include "checkpicker/evaluation/measured_circuit.perf.h"
#include "checkpicker/util/perf.h"

namespace checkpicker {

PERF(shot_sampler) {
    for (const auto &[nqubits, ngates] : {std::pair{20, 200}, {50, 2000}}) {
        const perf::MeasuredCircuit setting(nqubits, ngates);
        Coverage coverage(setting.circuit, setting.noise);
        coverage.set_logical_cumulants({}, setting.measured);
        const FlipMasks masks = coverage.flip_masks();
        const uint64_t nshots = 100000;
        perf::report(
            setting.name() + " shots=" + std::to_string(nshots),
            [&] {
                if (sample_post_selection(masks, nshots, 4).first < 0) std::abort();  // keeps the call
            },
            double(nshots), "shots");
    }
}

}  // namespace checkpicker
