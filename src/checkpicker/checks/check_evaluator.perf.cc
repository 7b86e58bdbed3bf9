#include "checkpicker/checks/check_evaluator.h"

#include <cstdlib>
#include <utility>

#include "checkpicker/evaluation/measured_circuit.perf.h"
#include "checkpicker/util/perf.h"

namespace checkpicker {

// Gamma of one candidate check (trial circuit, observables, sweep) on the pool's workers against the
// same call on one thread, alternated call by call in this process, so that both see the machine in
// the same state: other work on shared cores moves both. Run with CHECKPICKER_NUM_THREADS=2.
PERF(check_evaluator_threads) {
    constexpr int calls = 400;
    for (const auto &[nqubits, ngates] : {std::pair{50, 2000}, {100, 5000}, {150, 10000}, {200, 20000}}) {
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
        perf::print_speed_up(setting.name(), perf::speed_up_on_pool(call, calls));
    }
}

}  // namespace checkpicker
