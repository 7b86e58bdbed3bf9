#include "checkpicker/evaluation/check_coverage.h"

#include <cstdlib>
#include <numeric>
#include <string>
#include <utility>

#include "checkpicker/circuit/clifford_circuit.perf.h"
#include "checkpicker/util/perf.h"

namespace checkpicker {

namespace {

// The circuit and its uniform depolarizing noise, every qubit measured: the logical observables
// that gamma and the sampler judge errors by.
struct Setting {
    CliffordCircuit circuit;
    std::vector<UNoiseModel> noise{UNoiseModel{UniformDepolarizing::from_probability(0.001)}};
    std::vector<uint64_t> measured;

    Setting(uint64_t nqubits, uint64_t ngates) : circuit(perf::random_circuit(nqubits, ngates, 3)), measured(nqubits) {
        std::iota(measured.begin(), measured.end(), 0);
    }
    std::string name() const {
        return "n=" + std::to_string(circuit.nqubits) + " G=" + std::to_string(circuit.gates.size());
    }
};

}  // namespace

PERF(gamma) {
    for (const auto &[nqubits, ngates] : {std::pair{20, 200}, {50, 2000}, {100, 5000}}) {
        const Setting setting(nqubits, ngates);
        perf::report(setting.name(), [&] {
            Coverage coverage(setting.circuit, setting.noise);
            coverage.set_logical_cumulants({}, setting.measured);
            if (coverage.gamma_apx() < 0) std::abort();  // keeps the call
        }, double(ngates), "gates");
    }
}

PERF(shot_sampler) {
    for (const auto &[nqubits, ngates] : {std::pair{20, 200}, {50, 2000}}) {
        const Setting setting(nqubits, ngates);
        Coverage coverage(setting.circuit, setting.noise);
        coverage.set_logical_cumulants({}, setting.measured);
        const uint64_t nshots = 100000;
        perf::report(setting.name() + " shots=" + std::to_string(nshots), [&] {
            if (coverage.approximate_psr_ler(nshots, 4).first < 0) std::abort();  // keeps the call
        }, double(nshots), "shots");
    }
}

}  // namespace checkpicker
