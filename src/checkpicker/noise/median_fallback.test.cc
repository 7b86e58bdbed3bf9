/*
 * Checks retained_median against a table of inputs and expected results: odd and even counts, zero
 * and negative medians that are dropped, infinities, an empty list, and not-a-numbers, which sort
 * after every number and so can land in the middle.
 */
#include "checkpicker/noise/median_fallback.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace checkpicker {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(MedianRule, TakesTheMiddleAndKeepsOnlyPositiveMedians) {
    struct Case {
        std::vector<double> values;
        std::optional<double> median;
    };
    // For example, {0.02, nan, 0.01, nan, 0.03} sorts to 0.01, 0.02, 0.03, nan, nan, so the middle
    // is 0.03. {0.01, nan} takes the mean of 0.01 and nan, which is not a number and not positive,
    // so it is dropped.
    const std::vector<Case> cases = {
        {{0.01}, 0.01},
        {{0.03, 0.01, 0.02}, 0.02},
        {{0.04, 0.01, 0.03, 0.02}, (0.02 + 0.03) * 0.5},
        {{0.01, 0.0}, 0.005},
        {{0.01, 0.0, 0.0}, std::nullopt},
        {{0.0}, std::nullopt},
        {{-0.01}, std::nullopt},
        {{-1.0, 0.5, 0.2}, 0.2},
        {{-0.3, 0.1}, std::nullopt},
        {{inf, 1.0, 2.0}, 2.0},
        {{inf, 1.0}, inf},
        {{inf, -inf}, std::nullopt},
        {{}, std::nullopt},
        // A not-a-number sorts after every number.
        {{nan}, std::nullopt},
        {{0.01, nan}, std::nullopt},
        {{nan, 0.01, 0.02}, 0.02},
        {{0.02, nan, 0.01, nan, 0.03}, 0.03},
        {{nan, -1.0, 0.01}, 0.01},
    };
    for (const Case &c : cases) {
        // The input list is printed on failure, so a failing case names itself.
        EXPECT_EQ(retained_median(c.values), c.median) << ::testing::PrintToString(c.values);
    }
}

}  // namespace
}  // namespace checkpicker
