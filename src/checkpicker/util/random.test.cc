#include "checkpicker/util/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <map>
#include <numeric>
#include <random>
#include <thread>

#include "checkpicker/util/errors.h"
#include "checkpicker/util/forked.test.h"

namespace checkpicker {
namespace {

static_assert(std::uniform_random_bit_generator<RandomGenerator>);

// Pearson's statistic of observed counts against expected counts.
double chi_square(const std::vector<double> &observed, const std::vector<double> &expected) {
    double statistic = 0;
    for (size_t i = 0; i < observed.size(); ++i) {
        statistic += (observed[i] - expected[i]) * (observed[i] - expected[i]) / expected[i];
    }
    return statistic;
}

TEST(RandomGenerator, SeededStreamIsPinned) {
    // xoshiro256** with its state filled by splitmix64, as published by its authors.
    const std::vector<std::pair<uint64_t, std::vector<uint64_t>>> cases = {
        {0, {0x99ec5f36cb75f2b4, 0xbf6e1f784956452a, 0x1a5f849d4933e6e0, 0x6aa594f1262d2d2c}},
        {0xdeadbeefcafef00d, {0x9e32cfb5bb93eebb, 0x16006bd9d4ac0014, 0x8ada5d6d34b6538e, 0x7c327ca32346a238}},
    };
    for (const auto &[seed, expected] : cases) {
        RandomGenerator generator(seed);
        for (uint64_t value : expected) {
            EXPECT_EQ(generator(), value) << "seed " << seed;
        }
    }
}

TEST(RandomGenerator, DrawsArePinnedForASeed) {
    RandomGenerator generator(42);
    std::vector<uint64_t> draws;
    for (uint64_t bound :
         {uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{10}, uint64_t{1000}, (uint64_t{1} << 63) + 1}) {
        draws.push_back(uniform_below(generator, bound));
    }
    EXPECT_EQ(draws, (std::vector<uint64_t>{0, 0, 2, 3, 476, 4975814793210974775}));
    RandomGenerator shuffler(7);
    std::vector<int> items(10);
    std::iota(items.begin(), items.end(), 0);
    shuffle(items, shuffler);
    EXPECT_EQ(items, (std::vector<int>{8, 3, 9, 0, 7, 2, 1, 6, 5, 4}));
}

TEST(UniformBelow, StaysInRangeAndIsUniform) {
    RandomGenerator generator(1);
    for (uint64_t bound : {uint64_t{1}, uint64_t{2}, uint64_t{7}, uint64_t{1} << 40, ~uint64_t{0}}) {
        for (int i = 0; i < 1000; ++i) {
            EXPECT_LT(uniform_below(generator, bound), bound);
        }
    }
    const int draws = 100000;
    std::vector<double> counts(10, 0);
    for (int i = 0; i < draws; ++i) {
        counts[uniform_below(generator, 10)] += 1;
    }
    // 9 degrees of freedom: 45 is exceeded with probability below 1e-6.
    EXPECT_LT(chi_square(counts, std::vector<double>(10, draws / 10.0)), 45);
}

TEST(UniformBelow, HasNoModuloBias) {
    // With bound 3·2^62, reducing a 64-bit draw modulo the bound would put half of the draws below
    // 2^62 instead of a third.
    RandomGenerator generator(2);
    const uint64_t bound = uint64_t{3} << 62;
    int low = 0;
    const int draws = 30000;
    for (int i = 0; i < draws; ++i) {
        low += uniform_below(generator, bound) < (uint64_t{1} << 62);
    }
    EXPECT_NEAR(low / double(draws), 1.0 / 3, 0.015);
}

TEST(UniformBelow, RefusesAnEmptyRange) {
    RandomGenerator generator(3);
    EXPECT_THROW(uniform_below(generator, 0), FatalError);
}

TEST(Shuffle, GivesEveryPermutationEquallyOften) {
    RandomGenerator generator(4);
    std::map<std::vector<int>, double> seen;
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        std::vector<int> items = {0, 1, 2, 3};
        shuffle(items, generator);
        seen[items] += 1;
    }
    ASSERT_EQ(seen.size(), 24u);
    std::vector<double> counts;
    for (const auto &[permutation, count] : seen) {
        counts.push_back(count);
    }
    // 23 degrees of freedom: 65 is exceeded with probability below 1e-5.
    EXPECT_LT(chi_square(counts, std::vector<double>(24, draws / 24.0)), 65);

    std::vector<uint64_t> large(1000);
    std::iota(large.begin(), large.end(), 0);
    shuffle(large, generator);
    std::vector<uint64_t> sorted = large;
    std::sort(sorted.begin(), sorted.end());
    for (uint64_t i = 0; i < sorted.size(); ++i) {
        ASSERT_EQ(sorted[i], i);
    }
}

TEST(Shuffle, FewerThanTwoItemsDrawNothing) {
    RandomGenerator generator(5);
    RandomGenerator untouched = generator;
    std::vector<int> none;
    std::vector<int> one = {9};
    shuffle(none, generator);
    shuffle(one, generator);
    EXPECT_EQ(one, std::vector<int>{9});
    EXPECT_EQ(generator(), untouched());
}

TEST(Poisson, MatchesTheDistribution) {
    // Both sampling methods (below and from a mean of 10 on) against the probabilities themselves.
    RandomGenerator generator(6);
    const int draws = 400000;
    for (double mean : {0.7, 4.0, 9.9, 10.0, 31.5, 1000.0}) {
        std::map<uint64_t, double> counts;
        for (int i = 0; i < draws; ++i) {
            counts[poisson(generator, mean)] += 1;
        }
        // Bins with at least 20 expected draws; everything else is folded into one last bin.
        std::vector<double> observed;
        std::vector<double> expected;
        double rest_observed = draws;
        double rest_expected = draws;
        for (uint64_t k = 0; k < mean + 20 * std::sqrt(mean) + 20; ++k) {
            const double expected_count = std::exp(-mean + k * std::log(mean) - std::lgamma(k + 1.0)) * draws;
            if (expected_count >= 20) {
                observed.push_back(counts[k]);
                expected.push_back(expected_count);
                rest_observed -= counts[k];
                rest_expected -= expected_count;
            }
        }
        observed.push_back(rest_observed);
        expected.push_back(rest_expected);
        // Six standard deviations above the statistic's mean, the number of degrees of freedom.
        const double bins = observed.size();
        EXPECT_LT(chi_square(observed, expected), bins + 6 * std::sqrt(2 * bins)) << "mean " << mean;
    }
}

// Poisson(m) and Gamma(m) both have mean and variance m: `draw` is checked to give both over 20 000
// draws (the mean within 6 standard errors, sqrt(m / draws); the variance within 8%, about 6 of
// its standard errors, m·sqrt(2 / draws)).
template <class Draw>
void expect_mean_and_variance(double m, Draw draw) {
    const int draws = 20000;
    double sum = 0;
    double square_sum = 0;
    for (int i = 0; i < draws; ++i) {
        const double deviation = draw() - m;
        sum += deviation;
        square_sum += deviation * deviation;
    }
    const double sample_mean = sum / draws;
    const double sample_variance = square_sum / draws - sample_mean * sample_mean;
    EXPECT_LT(std::abs(sample_mean), 6 * std::sqrt(m / draws)) << "parameter " << m;
    EXPECT_NEAR(sample_variance / m, 1.0, 0.08) << "parameter " << m;
}

TEST(Poisson, HasTheRightMeanAndVarianceForLargeMeans) {
    RandomGenerator generator(8);
    for (double mean : {1e3, 1e6, 2e9, 1e15, 1e18}) {
        expect_mean_and_variance(mean, [&] { return double(poisson(generator, mean)); });
    }
}

TEST(Poisson, RefusesMeansOutsideItsRange) {
    RandomGenerator generator(9);
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "not positive"},    {-1.0, "not positive"}, {std::nan(""), "not positive"},
        {INFINITY, "not finite"}, {1e19, "too large"},
    };
    for (const auto &[mean, cause] : cases) {
        try {
            poisson(generator, mean);
            FAIL() << "accepted mean " << mean;
        } catch (const FatalError &error) {
            EXPECT_NE(std::string(error.what()).find(cause), std::string::npos) << error.what();
        }
    }
}

// P(Gamma(shape) <= x) for a whole shape: the chance that `shape` arrivals of a Poisson process of
// rate 1 come by time x.
double gamma_cdf(int shape, double x) {
    double before = 0;
    for (int arrivals = 0; arrivals < shape; ++arrivals) {
        before += std::exp(-x + arrivals * std::log(x) - std::lgamma(arrivals + 1.0));
    }
    return 1 - before;
}

TEST(Gamma, MatchesTheDistributionForWholeShapes) {
    RandomGenerator generator(10);
    const int draws = 200000;
    for (int shape : {1, 2, 5, 30, 1000}) {
        // Bins of 0.4 standard deviations from the mean out to 4, and the two tails.
        std::vector<double> edges;
        for (int i = -10; i <= 10; ++i) {
            const double edge = shape + 0.4 * i * std::sqrt(shape);
            if (edge > 0) edges.push_back(edge);
        }
        std::vector<double> observed(edges.size() + 1);
        for (int i = 0; i < draws; ++i) {
            const double x = gamma(generator, shape);
            observed[std::upper_bound(edges.begin(), edges.end(), x) - edges.begin()] += 1;
        }
        std::vector<double> expected;
        double below = 0;
        for (double edge : edges) {
            expected.push_back((gamma_cdf(shape, edge) - below) * draws);
            below = gamma_cdf(shape, edge);
        }
        expected.push_back((1 - below) * draws);
        const double bins = observed.size();
        EXPECT_LT(chi_square(observed, expected), bins + 6 * std::sqrt(2 * bins)) << "shape " << shape;
    }
}

TEST(Gamma, HasTheRightMeanAndVarianceForHugeShapes) {
    // The sampler draws Gamma(nshots + 1) for up to 2^31 shots.
    RandomGenerator generator(11);
    for (double shape : {1e6, 0x1p31 + 1, 0x1p40}) {
        expect_mean_and_variance(shape, [&] { return gamma(generator, shape); });
    }
}

TEST(Gamma, RefusesShapesBelowOneOrInfinite) {
    RandomGenerator generator(12);
    for (double shape : {0.5, 0.0, -1.0, std::nan(""), double(INFINITY)}) {
        EXPECT_THROW(gamma(generator, shape), FatalError) << shape;
    }
}

TEST(ThreadGenerator, ThreadsGetDifferentStreams) {
    const uint64_t here = thread_generator()();
    uint64_t there = 0;
    std::thread([&] { there = thread_generator()(); }).join();
    EXPECT_NE(here, there);
    // The same thread keeps its generator.
    EXPECT_EQ(&thread_generator(), &thread_generator());
}

// The first draw of the thread generator in a child process.
uint64_t first_draw_in_child() {
    return in_forked_child([] { return thread_generator()(); });
}

TEST(ThreadGenerator, ForkedChildrenReseed) {
    thread_generator()();  // the parent's generator exists before the forks
    const uint64_t first_child = first_draw_in_child();
    const uint64_t second_child = first_draw_in_child();
    // Without reseeding, both children would continue the parent's stream with its next value.
    const uint64_t parent_next = thread_generator()();
    EXPECT_NE(first_child, parent_next);
    EXPECT_NE(second_child, parent_next);
    EXPECT_NE(first_child, second_child);
}

}  // namespace
}  // namespace checkpicker
