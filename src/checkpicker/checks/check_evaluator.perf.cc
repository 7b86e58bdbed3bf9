#include "checkpicker/checks/check_evaluator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "checkpicker/evaluation/measured_circuit.perf.h"
#include "checkpicker/util/perf.h"
#include "checkpicker/util/worker_pool.h"

namespace checkpicker {

namespace {

double seconds_of(const std::function<void()> &call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

}  // namespace

// Gamma of one candidate check (trial circuit, observables, sweep) on the pool's workers against the
// same call on one thread, alternated call by call in this process, so that both see the machine in
// the same state: other work on shared cores moves both. Run with CHECKPICKER_NUM_THREADS=2.
PERF(check_evaluator_threads) {
    constexpr int calls = 400;
    for (const auto &[nqubits, ngates] : {std::pair{50, 2000}, {100, 5000}, {200, 20000}}) {
        perf::MeasuredCircuit setting(nqubits, ngates);
        CheckEvaluator evaluator;
        evaluator.metric = Gamma{};
        evaluator.circuit = setting.circuit;
        evaluator.circuit.nqubits += 1;  // the ancilla
        evaluator.noise_models = setting.noise;
        evaluator.measured_qubits = setting.measured;
        evaluator.ancilla = nqubits;
        // Z on the output wires of two gates a third and two thirds of the way.
        SparsePauli check;
        check.update(Wire::after_gate(ngates / 3, 0), 3);
        check.update(Wire::after_gate(2 * ngates / 3, 0), 3);
        const auto call = [&] {
            if (evaluator.evaluate(check, {}).value < 0) std::abort();  // keeps the call
        };
        std::vector<double> pooled, alone, ratios;
        for (int i = 0; i < calls; ++i) {
            const double on_pool = seconds_of(call);
            // A loop started inside a pool item runs on that item's thread alone.
            const double on_one = seconds_of([&] { WorkerPool::instance().for_each(1, [&](size_t, size_t) { call(); }); });
            pooled.push_back(on_pool);
            alone.push_back(on_one);
            ratios.push_back(on_one / on_pool);
        }
        std::printf("  %-20s one thread %8.1f us  %zu threads %8.1f us  speed-up median %.2f (quartiles %.2f-%.2f)\n",
                    setting.name().c_str(), 1e6 * median(alone), WorkerPool::instance().worker_count(),
                    1e6 * median(pooled), median(ratios), [&] {
                        std::vector<double> r = ratios;
                        std::sort(r.begin(), r.end());
                        return r[r.size() / 4];
                    }(),
                    [&] {
                        std::vector<double> r = ratios;
                        std::sort(r.begin(), r.end());
                        return r[3 * r.size() / 4];
                    }());
        std::fflush(stdout);
    }
}

}  // namespace checkpicker
