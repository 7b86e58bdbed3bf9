// How well a set of checks covers the noise of one circuit: gamma, balanced gamma and the sampled
// post-selection and logical error rates.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.h"
#include "checkpicker/evaluation/flip_masks.h"
#include "checkpicker/evaluation/gate_sweep.h"
#include "checkpicker/evaluation/shot_sampler.h"
#include "checkpicker/f2/linear_algebra.h"
#include "checkpicker/noise/error_generators.h"
#include "checkpicker/pauli/check_operators.h"
#include "checkpicker/pauli/pauli_propagator.h"

namespace checkpicker {

// Refers to the circuit under evaluation and its noise models, which must outlive it.
class Coverage {
   public:
    Coverage(const CliffordCircuit &circuit, const std::vector<UNoiseModel> &noise_models);

    // Appends the checks Z on each ancilla times Z on its virtual Zs (lists paired with ancillas by
    // position; a check without a list has none).
    void set_check_cumulants(const std::vector<uint64_t> &ancillas, const QubitLists &virtual_zs);
    // Appends the logical observables: the stabilizers at the input, then Z on each measured qubit
    // at the output.
    void set_logical_cumulants(const BitMatrix &stabilizers, const std::vector<uint64_t> &measured_qubits);

    // Hands the generators of every noise model to `sink`, in model order, on the wires of the
    // circuit under evaluation. Each model expands the circuit the previous one returned; when a
    // model re-orders the gates (layered noise), the wires of its generators and of every later
    // model's are carried back to the gate numbers of the circuit under evaluation.
    void for_each_generator(const GeneratorSink &sink) const;
    // The same generators, collected.
    std::vector<ErrorGenerator> get_generator_errors() const;

    // exp(2 × the total rate of the errors that flip a logical observable and no check).
    double gamma_apx() const;
    // The logarithm of gamma, 2 × that total rate: finite where gamma overflows.
    double log_gamma_apx() const;
    // The number of distinct patterns of checks that the errors anticommute with somewhere.
    double balanced_gamma_apx() const;
    // (post-selection rate, logical error rate among accepted shots), sampled over nshots shots;
    // reproducible when seeded.
    std::pair<double, double> approximate_psr_ler(uint64_t nshots, std::optional<uint64_t> seed = std::nullopt) const;
    // The counts behind those rates.
    PostSelectionCounts sample_counts(uint64_t nshots, std::optional<uint64_t> seed = std::nullopt) const;
    // Every generator's flip masks against the checks and logical observables set so far: formed in
    // one gate sweep when the noise keeps the gate order, else from the letters of every wire.
    FlipMasks flip_masks() const;
    // The same from the letters of every wire whatever the noise, which the gate sweep must agree with.
    FlipMasks wire_flip_masks() const;

   private:
    FlipMasks flip_masks(bool with_touches) const;
    // The sweep of the observables, read first as the path of every wire reads them; none without
    // observables, where that path answers as it always has (nothing flips, and sizes are refused
    // by what it would build).
    std::optional<GateSweep> gate_sweep() const;
    // The flip compiler of the checks and logical observables, from their letters on every wire.
    FlipCompiler flip_compiler() const;

    const CliffordCircuit *circuit_;
    const std::vector<UNoiseModel> *noise_models_;
    PauliPropagator propagator_;
    std::vector<BitVector> checks_;
    std::vector<BitVector> stabilizers_;
    std::vector<BitVector> measured_;
    // The qubits of measured_, which the gamma sweep writes straight into its rows.
    std::vector<uint64_t> measured_qubits_;
};

}  // namespace checkpicker
