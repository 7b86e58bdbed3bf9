#include "checkpicker/evaluation/shot_sampler.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

#include "checkpicker/evaluation/check_coverage.h"
#include "checkpicker/evaluation/measured_circuit.perf.h"
#include "checkpicker/util/perf.h"
#include "checkpicker/util/worker_pool.h"

namespace checkpicker {

namespace {

// The errors a call draws on average: the sum of the generators' Poisson means.
double expected_errors(const FlipMasks &masks, uint64_t nshots) {
    double total = 0;
    for (size_t generator = 0; generator < masks.size(); ++generator) {
        total += static_cast<double>(nshots) * -std::expm1(-2 * masks.rate(generator)) / 2;
    }
    return total;
}

}  // namespace

// Time per sampled error, the unit of the sampler's work. Run with CHECKPICKER_NUM_THREADS=1 and =2
// to compare the thread counts.
PERF(shot_sampler) {
    std::printf("  %zu worker(s)\n", WorkerPool::instance().worker_count());
    for (const auto &[nqubits, ngates, nshots] : {std::tuple<uint64_t, uint64_t, uint64_t>{20, 200, 100000},
                                                  {50, 2000, 100000},
                                                  {200, 20000, 100000},
                                                  {50, 2000, 2000000}}) {
        const perf::MeasuredCircuit setting(nqubits, ngates);
        Coverage coverage(setting.circuit, setting.noise);
        // Every tenth qubit a check's ancilla with Z on the next qubit as its virtual Z, so that
        // some shots are rejected and the check masks take part.
        std::vector<uint64_t> ancillas;
        QubitLists virtual_zs;
        for (uint64_t qubit = 0; qubit + 1 < nqubits; qubit += 10) {
            ancillas.push_back(qubit);
            virtual_zs.push_back({qubit + 1});
        }
        coverage.set_check_cumulants(ancillas, virtual_zs);
        coverage.set_logical_cumulants({}, setting.measured);
        const FlipMasks masks = coverage.flip_masks();
        const double errors = expected_errors(masks, nshots);
        const std::string name = setting.name() + " shots=" + std::to_string(nshots);
        const double seconds = perf::seconds_per_call([&] {
            if (sample_post_selection(masks, nshots, 4).first < 0) std::abort();  // keeps the call
        });
        std::printf("  %-40s %8.3g errors/call %10.3f ms %8.2f ns/error\n", name.c_str(), errors, seconds * 1e3,
                    seconds * 1e9 / errors);
        std::fflush(stdout);
    }
}

}  // namespace checkpicker
