#include "checkpicker/util/ziggurat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "checkpicker/util/exponential.h"
#include "checkpicker/util/half_normal.h"

namespace checkpicker {
namespace {

struct ZigguratCase {
    std::string name;
    std::function<double(uint64_t &)> draw;
    // P(X <= x).
    std::function<double(double)> cdf;
    // Bins through the layers, the edge of the base layer where the tail takes over, and beyond it:
    // a draw in a layer's wedge or in the tail takes the slow paths.
    std::vector<double> edges;
};

TEST(Ziggurat, MatchesTheDistributionIntoTheTail) {
    const std::vector<ZigguratCase> cases = {
        {"exponential",
         [](uint64_t &random) { return exponential(random); },
         [](double x) { return -std::expm1(-x); },
         {0.02, 0.05, 0.1, 0.2, 0.35, 0.5, 0.75, 1, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 7.5, ExponentialDensity::base,
          8.5,  10}},
        {"half-normal",
         [](uint64_t &random) { return half_normal(random); },
         [](double x) { return std::erf(x / std::sqrt(2.0)); },
         {0.01, 0.05, 0.1, 0.2, 0.35, 0.5, 0.75, 1, 1.25, 1.5, 2, 2.5, 3, 3.3, 3.5, HalfNormalDensity::base, 3.8, 4.2,
          5}},
        // The tails alone, which the draws above reach too seldom to show a fault in.
        {"exponential beyond its base",
         ExponentialDensity::beyond_base,
         [](double x) { return -std::expm1(-(x - ExponentialDensity::base)); },
         {7.75, 7.8, 7.9, 8, 8.2, 8.5, 9, 10, 12}},
        {"half-normal beyond its base",
         HalfNormalDensity::beyond_base,
         [](double x) {
             return 1 - std::erfc(x / std::sqrt(2.0)) / std::erfc(HalfNormalDensity::base / std::sqrt(2.0));
         },
         {3.67, 3.7, 3.75, 3.8, 3.9, 4, 4.2, 4.5, 5}},
    };
    const int draws = 4000000;
    for (const ZigguratCase &c : cases) {
        std::vector<double> observed(c.edges.size() + 1);
        uint64_t random = 11;
        for (int i = 0; i < draws; ++i) {
            const double x = c.draw(random);
            ASSERT_GE(x, 0) << c.name;
            observed[std::upper_bound(c.edges.begin(), c.edges.end(), x) - c.edges.begin()] += 1;
        }
        double statistic = 0;
        double below = 0;
        for (size_t bin = 0; bin < observed.size(); ++bin) {
            const double upto = bin < c.edges.size() ? c.cdf(c.edges[bin]) : 1;
            const double expected = (upto - below) * draws;
            statistic += (observed[bin] - expected) * (observed[bin] - expected) / expected;
            below = upto;
        }
        const double bins = observed.size();
        EXPECT_LT(statistic, bins + 6 * std::sqrt(2 * bins)) << c.name;
        // The tail holds draws beyond the last edge too, which the bins above could lump with others.
        EXPECT_GT(observed.back(), 0) << c.name;
    }
}

}  // namespace
}  // namespace checkpicker
