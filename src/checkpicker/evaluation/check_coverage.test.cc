#include "checkpicker/evaluation/check_coverage.h"

#include <gtest/gtest.h>

#include <cmath>

#include "checkpicker/util/checked_size.h"
#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

// One gate-wise channel on the CNOT(0, 1) of a three-qubit circuit; qubit 2 is free for a check.
std::vector<UNoiseModel> channel(std::vector<GateWiseTerm> terms) {
    GateWise model;
    model.channels[{0, 1}] = std::move(terms);
    return {UNoiseModel{model}};
}

const CliffordCircuit cnot{3, {CliffordGate::cnot(0, 1)}};

struct GammaCase {
    const char *name;
    std::vector<GateWiseTerm> terms;
    std::vector<uint64_t> ancillas;
    QubitLists virtual_zs;
    std::vector<uint64_t> measured;
    double expected_rate_sum;
    double expected_patterns;
};

TEST(Coverage, GammaAndBalancedGammaFollowTheFlipsOfEachGenerator) {
    // The logical observable is Z on qubit 1 at the output: Z on both input wires and on the
    // target's wire after the CNOT, nothing on the control's.
    const std::vector<GammaCase> cases = {
        {"X on the control's wire flips nothing", {{{1, 0}, 0.1}}, {}, {}, {1}, 0.0, 1},
        {"X on the target's wire is a logical error", {{{0, 1}, 0.2}}, {}, {}, {1}, 0.2, 1},
        {"Z Z commutes with the logical", {{{3, 3}, 0.3}}, {}, {}, {1}, 0.0, 1},
        {"each logical error counts once", {{{0, 1}, 0.2}, {{0, 1}, 0.05}}, {}, {}, {1, 1}, 0.25, 1},
        {"no logical observable: gamma is 1", {{{0, 1}, 0.2}}, {}, {}, {}, 0.0, 1},
        // A check measuring Z2 Z1 sees the target's X: detected, so it adds nothing.
        {"a detected error adds nothing", {{{0, 1}, 0.2}, {{1, 0}, 0.1}}, {2}, {{1}}, {1}, 0.0, 2},
        // A check measuring Z2 Z1 Z0 meets X X on two wires: even, so undetected, yet it touches
        // the check for balanced gamma; X on the control alone touches it too.
        {"two anticommuting wires escape the check", {{{1, 1}, 0.4}, {{1, 0}, 0.1}}, {2}, {{1, 0}}, {1}, 0.4, 1},
        {"X X and Z I: two patterns", {{{1, 1}, 0.4}, {{3, 0}, 0.1}}, {2}, {{1, 0}}, {1}, 0.4, 2},
    };
    for (const GammaCase &c : cases) {
        const std::vector<UNoiseModel> models = channel(c.terms);
        Coverage coverage(cnot, models);
        coverage.set_check_cumulants(c.ancillas, c.virtual_zs);
        coverage.set_logical_cumulants({}, c.measured);
        EXPECT_DOUBLE_EQ(coverage.gamma_apx(), std::exp(2 * c.expected_rate_sum)) << c.name;
        EXPECT_DOUBLE_EQ(coverage.log_gamma_apx(), 2 * c.expected_rate_sum) << c.name;
        EXPECT_EQ(coverage.balanced_gamma_apx(), c.expected_patterns) << c.name;
    }
}

TEST(Coverage, GammaOverflowsWhereItsLogarithmStaysFinite) {
    const std::vector<UNoiseModel> models = channel({{{0, 1}, 400.0}, {{0, 1}, 1.5}});
    Coverage coverage(cnot, models);
    coverage.set_logical_cumulants({}, {1});
    EXPECT_EQ(coverage.gamma_apx(), HUGE_VAL);
    EXPECT_DOUBLE_EQ(coverage.log_gamma_apx(), 2 * 401.5);
}

TEST(Coverage, NoGeneratorsGiveGammaOneAndNoPattern) {
    const std::vector<UNoiseModel> none;
    Coverage coverage(cnot, none);
    coverage.set_logical_cumulants({}, {1});
    EXPECT_EQ(coverage.gamma_apx(), 1.0);
    EXPECT_EQ(coverage.balanced_gamma_apx(), 0.0);
    const auto [acceptance, logical] = coverage.approximate_psr_ler(100);
    EXPECT_EQ(acceptance, 1.0);
    EXPECT_EQ(logical, 0.0);
    const auto [no_shots_acceptance, no_shots_logical] = coverage.approximate_psr_ler(0);
    EXPECT_TRUE(std::isnan(no_shots_acceptance) && std::isnan(no_shots_logical));
}

TEST(Coverage, StabilizerLogicalsIgnoreErrorsOnInputWires) {
    // X on the input wire of qubit 0 (readout on an empty circuit) never flips a stabilizer's
    // forward cumulant, which records no input wire; measured Z on qubit 0 does see it.
    const CliffordCircuit empty{1, {}};
    const std::vector<UNoiseModel> readout = {UNoiseModel{Readout{0.1}}};
    Coverage stabilizer(empty, readout);
    stabilizer.set_logical_cumulants({{0, 1}}, {});
    EXPECT_EQ(stabilizer.gamma_apx(), 1.0);
    Coverage measured(empty, readout);
    measured.set_logical_cumulants({}, {0});
    EXPECT_DOUBLE_EQ(measured.gamma_apx(), std::exp(2 * -0.5 * std::log(1 - 0.2)));
}

TEST(Coverage, ReadoutErrorBehindAFinalOneQubitGateCounts) {
    // The last gate on qubit 1 is an H: its readout X sits on the wire after the H, where the
    // measured Z is still Z, so it is a logical error.
    const CliffordCircuit circuit{2, {CliffordGate::cnot(0, 1), CliffordGate::h(1)}};
    const std::vector<UNoiseModel> readout = {UNoiseModel{Readout{0.1}}};
    Coverage coverage(circuit, readout);
    coverage.set_logical_cumulants({}, {1});
    EXPECT_DOUBLE_EQ(coverage.gamma_apx(), std::exp(2 * -0.5 * std::log(1 - 0.2)));
}

TEST(Coverage, SamplerRefusesBadMeansAndShotCounts) {
    const CliffordCircuit empty{1, {}};
    for (double error_rate : {0.0, -0.1, std::nan("")}) {
        const std::vector<UNoiseModel> readout = {UNoiseModel{Readout{error_rate}}};
        Coverage coverage(empty, readout);
        EXPECT_THROW(coverage.approximate_psr_ler(1000), FatalError) << error_rate;
    }
    const std::vector<UNoiseModel> readout = {UNoiseModel{Readout{0.1}}};
    Coverage coverage(empty, readout);
    EXPECT_THROW(coverage.approximate_psr_ler(0), FatalError);
    EXPECT_THROW(coverage.approximate_psr_ler(uint64_t{1} << 31), FatalError);
}

TEST(Coverage, SamplerRefusesOccurrencesThatCouldNeverBeHeld) {
    // Readout flips at 1/2 land in half of the 2^31 - 1 shots each: 4096 qubits promise 2^42
    // occurrences, far beyond any machine's memory.
    const CliffordCircuit idle{4096, {}};
    const std::vector<UNoiseModel> readout = {UNoiseModel{Readout{0.5}}};
    Coverage coverage(idle, readout);
    coverage.set_logical_cumulants({}, {0});
    EXPECT_THROW(coverage.approximate_psr_ler((uint64_t{1} << 31) - 1), SizeOverflow);
}

TEST(Coverage, SamplerMatchesTheExactRatesOfASmallCircuit) {
    // One qubit measured; readout flips it with p = 0.2 (rate -0.5 ln 0.6). No check: every shot
    // is accepted and the logical rate is p. A generator landing in more shots than exist fills
    // every shot: with error_rate 0.5 the mean is nshots / 2 (rate infinite).
    const CliffordCircuit empty{1, {}};
    const std::vector<UNoiseModel> readout = {UNoiseModel{Readout{0.2}}};
    Coverage coverage(empty, readout);
    coverage.set_logical_cumulants({}, {0});
    const auto [acceptance, logical] = coverage.approximate_psr_ler(200000);
    EXPECT_EQ(acceptance, 1.0);
    EXPECT_NEAR(logical, 0.2, 5 * std::sqrt(0.2 * 0.8 / 200000));

    // With a check on the same Z every erroneous shot is detected.
    Coverage checked(empty, readout);
    checked.set_check_cumulants({0}, {});
    checked.set_logical_cumulants({}, {0});
    const auto [checked_acceptance, checked_logical] = checked.approximate_psr_ler(200000);
    EXPECT_NEAR(checked_acceptance, 0.8, 5 * std::sqrt(0.2 * 0.8 / 200000));
    EXPECT_EQ(checked_logical, 0.0);
}

TEST(Coverage, TwoEqualErrorsInOneShotCancel) {
    // Two generators with the same single-wire error at a rate so high that both hit most shots:
    // where both land the product is the identity (accepted, not logical).
    const CliffordCircuit empty{1, {}};
    const std::vector<UNoiseModel> twice = {UNoiseModel{Readout{0.45}}, UNoiseModel{Readout{0.45}}};
    Coverage coverage(empty, twice);
    coverage.set_check_cumulants({0}, {});
    coverage.set_logical_cumulants({}, {0});
    const auto [acceptance, logical] = coverage.approximate_psr_ler(100000);
    // Accepted: neither lands (0.55^2) or both land (0.45^2).
    EXPECT_NEAR(acceptance, 0.55 * 0.55 + 0.45 * 0.45, 0.01);
    EXPECT_EQ(logical, 0.0);
}

}  // namespace
}  // namespace checkpicker
