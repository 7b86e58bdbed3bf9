#include "checkpicker/evaluation/shot_sampler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "checkpicker/evaluation/check_coverage.h"
#include "checkpicker/evaluation/flip_masks.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/forked.test.h"

namespace checkpicker {
namespace {

// One generator, a readout flip with probability p on a lone qubit that a check measures: every shot
// it lands in is rejected, so the rejected shots count where it landed.
FlipMasks one_detected_error(double p) {
    const CliffordCircuit empty{1, {}};
    const std::vector<UNoiseModel> readout = {UNoiseModel{Readout{p}}};
    Coverage coverage(empty, readout);
    coverage.set_check_cumulants({0}, {});
    coverage.set_logical_cumulants({}, {0});
    return coverage.flip_masks();
}

// The shots the generator of `masks` landed in, in one seeded call.
uint64_t landed(const FlipMasks &masks, uint64_t nshots, uint64_t seed) {
    return nshots - sample_post_selection(masks, nshots, seed).accepted;
}

struct CountCase {
    uint64_t nshots;
    double p;
    int calls;
};

TEST(ShotSampler, AGeneratorLandsInAPoissonNumberOfDistinctShots) {
    // Mean and variance both nshots p. Landing in shots independently would leave the variance at
    // nshots p (1 - p), too little by many standard errors where p is large; losing or doubling
    // shots where chunks or blocks meet would move the mean.
    const std::vector<CountCase> cases = {{1000, 0.3, 2000}, {50000, 0.3, 1000}, {200000, 0.001, 1000}};
    for (const CountCase &c : cases) {
        const FlipMasks masks = one_detected_error(c.p);
        const double mean = static_cast<double>(c.nshots) * c.p;
        double sum = 0;
        double square_sum = 0;
        for (int call = 0; call < c.calls; ++call) {
            const double deviation = static_cast<double>(landed(masks, c.nshots, 100 + call)) - mean;
            sum += deviation;
            square_sum += deviation * deviation;
        }
        const double sample_mean = sum / c.calls;
        const double sample_variance = square_sum / c.calls - sample_mean * sample_mean;
        EXPECT_LT(std::abs(sample_mean), 5 * std::sqrt(mean / c.calls)) << c.nshots << " shots, p " << c.p;
        EXPECT_LT(std::abs(sample_variance - mean), 5 * mean * std::sqrt(2.0 / c.calls))
            << c.nshots << " shots, p " << c.p;
    }
}

TEST(ShotSampler, ACountBeyondTheShotsLandsInEveryShot) {
    // p = 1/2 on one or two shots: the mean is nshots / 2, and a count of nshots or more fills them.
    const FlipMasks masks = one_detected_error(0.5);
    const int calls = 20000;
    for (uint64_t nshots : {1, 2}) {
        const double mean = static_cast<double>(nshots) / 2;
        std::vector<double> observed(nshots + 1);
        for (int call = 0; call < calls; ++call) observed[landed(masks, nshots, call)] += 1;
        double statistic = 0;
        double below = 0;
        for (uint64_t k = 0; k <= nshots; ++k) {
            const double probability =
                k < nshots ? std::exp(-mean) * std::pow(mean, k) / std::tgamma(k + 1.0) : 1 - below;
            below += probability;
            const double expected = probability * calls;
            statistic += (observed[k] - expected) * (observed[k] - expected) / expected;
        }
        // Two or three bins: far above the statistic's mean, yet far below what a wrong law gives.
        EXPECT_LT(statistic, 25) << nshots << " shots";
    }
}

// A small circuit whose generators flip checks and logicals in many combinations.
FlipMasks mixed_errors() {
    const CliffordCircuit circuit{
        5,
        {CliffordGate::h(0), CliffordGate::cnot(0, 1), CliffordGate::cnot(1, 2), CliffordGate::cz(2, 3),
         CliffordGate::s(3), CliffordGate::cnot(3, 4), CliffordGate::h(4), CliffordGate::cnot(4, 0)}};
    const std::vector<UNoiseModel> noise = {UNoiseModel{UniformDepolarizing::from_probability(0.02)}};
    Coverage coverage(circuit, noise);
    coverage.set_check_cumulants({3, 4}, {{0}, {1, 2}});
    coverage.set_logical_cumulants({}, {0, 1, 2});
    return coverage.flip_masks();
}

// sample_post_selection(masks, nshots, seed) in a child process whose pool has `threads` workers.
PostSelectionCounts sampled_with_threads(const FlipMasks &masks, uint64_t nshots, uint64_t seed, const char *threads) {
    return in_forked_child([&] {
        // The child's pool starts at its first use, with the workers the variable asks for.
        setenv("CHECKPICKER_NUM_THREADS", threads, 1);
        return sample_post_selection(masks, nshots, seed);
    });
}

TEST(ShotSampler, ASeedGivesTheSameRatesWhateverTheWorkers) {
    // Enough shots for many chunks and blocks, shared out differently with each worker count.
    const FlipMasks masks = mixed_errors();
    const uint64_t nshots = 400000;
    const PostSelectionCounts one = sampled_with_threads(masks, nshots, 4, "1");
    EXPECT_EQ(sampled_with_threads(masks, nshots, 4, "2"), one);
    EXPECT_EQ(sampled_with_threads(masks, nshots, 4, "3"), one);
    EXPECT_EQ(sample_post_selection(masks, nshots, 4), one);
    // The counts are not trivially equal: another seed moves them.
    EXPECT_NE(sample_post_selection(masks, nshots, 5), one);
    EXPECT_EQ(one.shots, nshots);
    EXPECT_GT(one.accepted, nshots / 2);
    EXPECT_LT(one.accepted, nshots * 99 / 100);
    EXPECT_GT(one.logical_errors, 0u);
}

TEST(ShotSampler, AStoppedCallLeavesNothingBehindForTheNext) {
    // Stopped at each of its poll points in turn, from the first until it runs to the end: a call
    // stopped with errors listed or masks accumulated must not hand them to the next call. Enough
    // generators for polls among the errors of a chunk.
    CliffordCircuit circuit{5, {}};
    for (int layer = 0; layer < 16; ++layer) {
        for (const CliffordGate &gate : {CliffordGate::cnot(0, 1), CliffordGate::cz(1, 2), CliffordGate::h(3),
                                         CliffordGate::cnot(3, 4), CliffordGate::cnot(4, 0)}) {
            circuit.gates.push_back(gate);
        }
    }
    const std::vector<UNoiseModel> noise = {UNoiseModel{UniformDepolarizing::from_probability(0.2)}};
    Coverage coverage(circuit, noise);
    coverage.set_check_cumulants({3}, {{0, 1}});
    coverage.set_logical_cumulants({}, {0, 1, 2});
    const FlipMasks masks = coverage.flip_masks();
    const uint64_t nshots = 40000;
    const PostSelectionCounts expected = sample_post_selection(masks, nshots, 4);
    bool finished = false;
    for (int stop_at = 1; !finished; ++stop_at) {
        ASSERT_LT(stop_at, 1000) << "the call never ran to its end";
        int polls = 0;
        Cancellation cancellation([&] { return ++polls >= stop_at; }, std::chrono::nanoseconds(0));
        {
            CancellationScope scope(&cancellation, true);
            try {
                sample_post_selection(masks, nshots, 5);
                finished = true;
            } catch (const Cancelled &) {
            }
        }
        EXPECT_EQ(sample_post_selection(masks, nshots, 4), expected) << "stopped at poll " << stop_at;
    }
}

}  // namespace
}  // namespace checkpicker
