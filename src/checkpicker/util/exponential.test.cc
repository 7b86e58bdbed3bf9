#include "checkpicker/util/exponential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace checkpicker {
namespace {

TEST(ExponentialZiggurat, MatchesTheDistributionIntoTheTail) {
    // Bins through the layers, the edge of the base layer (7.697...) where the tail takes over, and
    // beyond it; a draw in a layer's wedge or in the tail takes the slow paths.
    const std::vector<double> edges = {
        0.02, 0.05, 0.1, 0.2, 0.35, 0.5, 0.75, 1, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 7.5, 7.69711747013104972, 8.5, 10};
    const int draws = 4000000;
    std::vector<double> observed(edges.size() + 1);
    uint64_t random = 11;
    for (int i = 0; i < draws; ++i) {
        const double x = exponential(random);
        ASSERT_GE(x, 0);
        observed[std::upper_bound(edges.begin(), edges.end(), x) - edges.begin()] += 1;
    }
    double statistic = 0;
    double below = 0;
    for (size_t bin = 0; bin < observed.size(); ++bin) {
        const double upto = bin < edges.size() ? -std::expm1(-edges[bin]) : 1;
        const double expected = (upto - below) * draws;
        statistic += (observed[bin] - expected) * (observed[bin] - expected) / expected;
        below = upto;
    }
    const double bins = observed.size();
    EXPECT_LT(statistic, bins + 6 * std::sqrt(2 * bins));
}

}  // namespace
}  // namespace checkpicker
