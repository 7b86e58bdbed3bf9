#include "checkpicker/evaluation/poisson_shots.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <vector>

#include "checkpicker/util/errors.h"

namespace checkpicker {
namespace {

// The probability of one given set of `size` shots out of `nshots` by the definition: a Poisson
// count with that mean (every shot when it reaches nshots), spread evenly over the sets of its size.
double set_probability(uint64_t size, uint64_t nshots, double mean) {
    const auto poisson = [&](uint64_t k) { return std::exp(-mean + k * std::log(mean) - std::lgamma(k + 1.0)); };
    double count = poisson(size);
    if (size == nshots) {
        count = 1;
        for (uint64_t k = 0; k < nshots; ++k) count -= poisson(k);
    }
    return count / std::exp(std::lgamma(nshots + 1.0) - std::lgamma(size + 1.0) - std::lgamma(nshots - size + 1.0));
}

// The shots before `end` still to come, as a bit set.
uint64_t shot_set(PoissonShots shots, uint64_t end) {
    uint64_t set = 0;
    shots.take(end, [&](uint64_t shot) { set |= uint64_t{1} << shot; });
    return set;
}

// Pearson's statistic of the sets drawn against their probabilities, sets expected fewer than 20
// times folded into one bin; below its mean (the bins) plus six standard deviations.
void expect_sets_follow_the_definition(const std::map<uint64_t, double> &drawn, uint64_t nshots, double mean,
                                       double draws) {
    double statistic = 0;
    double bins = 0;
    double rest_observed = draws;
    double rest_expected = draws;
    for (uint64_t set = 0; set < (uint64_t{1} << nshots); ++set) {
        const double expected = set_probability(std::popcount(set), nshots, mean) * draws;
        if (expected < 20) continue;
        const auto found = drawn.find(set);
        const double observed = found == drawn.end() ? 0 : found->second;
        statistic += (observed - expected) * (observed - expected) / expected;
        rest_observed -= observed;
        rest_expected -= expected;
        ++bins;
    }
    if (rest_expected >= 1) {
        statistic += (rest_observed - rest_expected) * (rest_observed - rest_expected) / rest_expected;
        ++bins;
    }
    EXPECT_LT(statistic, bins + 6 * std::sqrt(2 * bins)) << nshots << " shots, mean " << mean;
}

struct SmallCase {
    uint64_t nshots;
    double mean;
};

// Few shots and a mean near them (the count often reaches them), a mean far below, and one far above.
const std::vector<SmallCase> small_cases = {{5, 2.0}, {3, 2.5}, {6, 0.3}, {4, 7.0}};

TEST(PoissonShots, EverySetOfShotsHasItsProbability) {
    RandomGenerator random(1);
    const int draws = 200000;
    for (const SmallCase &c : small_cases) {
        std::map<uint64_t, double> drawn;
        for (int i = 0; i < draws; ++i) drawn[shot_set(PoissonShots(c.mean, c.nshots, random), c.nshots)] += 1;
        expect_sets_follow_the_definition(drawn, c.nshots, c.mean, draws);
    }
}

TEST(PoissonShots, RangesDrawnFromStreamsOfTheirOwnMakeTheSameSets) {
    // As the sampler does by blocks: each range from its own stream of the same generator.
    RandomGenerator random(2);
    const int draws = 200000;
    for (const SmallCase &c : small_cases) {
        std::map<uint64_t, double> drawn;
        for (int i = 0; i < draws; ++i) {
            const PoissonShots generator(c.mean, c.nshots, random);
            uint64_t set = 0;
            for (uint64_t first = 0, stream = 5; first < c.nshots; first += 2, stream += 3) {
                set |= shot_set(generator.from(first, stream), first + 2);
            }
            drawn[set] += 1;
        }
        expect_sets_follow_the_definition(drawn, c.nshots, c.mean, draws);
    }
}

TEST(PoissonShots, ManyShotsComeInIncreasingOrderWithAPoissonCount) {
    RandomGenerator random(3);
    const std::vector<SmallCase> cases = {{(uint64_t{1} << 31) - 1, 20}, {1000000, 300000}, {100000, 50}};
    for (const SmallCase &c : cases) {
        const int draws = 300;
        double sum = 0;
        for (int i = 0; i < draws; ++i) {
            PoissonShots shots(c.mean, c.nshots, random);
            int64_t previous = -1;
            uint64_t count = 0;
            shots.take(c.nshots, [&](uint64_t shot) {
                EXPECT_GT(static_cast<int64_t>(shot), previous);
                previous = static_cast<int64_t>(shot);
                ++count;
            });
            ASSERT_LT(previous, static_cast<int64_t>(c.nshots));
            EXPECT_EQ(shots.shot(), c.nshots);
            sum += static_cast<double>(count);
        }
        EXPECT_NEAR(sum / draws, c.mean, 6 * std::sqrt(c.mean / draws)) << c.nshots << " shots";
    }
}

TEST(PoissonShots, ExtremeMeansTakeEveryShotOrNone) {
    // A count beyond the shots takes them all; a mean so small that its steps overflow takes none.
    RandomGenerator random(4);
    for (uint64_t nshots : {1, 3, 64}) {
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(shot_set(PoissonShots(1e9, nshots, random), nshots), ~uint64_t{0} >> (64 - nshots));
            EXPECT_EQ(shot_set(PoissonShots(5e-324, nshots, random), nshots), 0u);
        }
    }
}

TEST(PoissonShots, TakesOnlyTheShotsBeforeTheEndAndResumesThere) {
    RandomGenerator random(5);
    PoissonShots shots(30, 64, random);
    const uint64_t whole = shot_set(shots, 64);
    uint64_t first_half = 0;
    shots.take(32, [&](uint64_t shot) { first_half |= uint64_t{1} << shot; });
    EXPECT_EQ(first_half, whole & 0xFFFFFFFFu);
    EXPECT_GE(shots.shot(), 32u);
    EXPECT_EQ(first_half | shot_set(shots, 64), whole);
}

TEST(PoissonShots, RefusesWhatItCannotDraw) {
    RandomGenerator random(6);
    EXPECT_THROW(PoissonShots(1.0, 0, random), FatalError);
    EXPECT_THROW(PoissonShots(1.0, uint64_t{1} << 32, random), FatalError);
    for (double mean : {0.0, -1.0, std::nan("")}) EXPECT_THROW(PoissonShots(mean, 10, random), FatalError) << mean;
}

}  // namespace
}  // namespace checkpicker
