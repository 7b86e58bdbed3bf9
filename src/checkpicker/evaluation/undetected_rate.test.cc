#include "checkpicker/evaluation/undetected_rate.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "checkpicker/evaluation/check_coverage.h"
#include "checkpicker/evaluation/flip_masks.h"
#include "checkpicker/evaluation/gate_sweep.test.h"
#include "checkpicker/util/cancellation.h"
#include "checkpicker/util/forked.test.h"

namespace checkpicker {
namespace {

// The oracle: the summed rate of the generators whose flip masks, formed wire by wire from every
// wire's recorded letters, show a logical flip and no check flip.
double flip_mask_rate(const Coverage &coverage) {
    const FlipMasks masks = coverage.wire_flip_masks();
    double total = 0;
    for (size_t g = 0; g < masks.size(); ++g) {
        if (!any_bit(masks.check_flips(g)) && any_bit(masks.logical_flips(g))) total += masks.rate(g);
    }
    return total;
}

TEST(UndetectedRate, GammaMatchesTheFlipMasksOfEveryWire) {
    for (const SweepCase &c : sweep_cases) {
        const SweepSetting setting(c);
        const Coverage coverage = setting.coverage(c.noise);
        const double expected = 2 * flip_mask_rate(coverage);
        ASSERT_GT(expected, 0) << c.name;  // some generator must count for the case to show anything
        EXPECT_NEAR(coverage.log_gamma_apx(), expected, 1e-12 * expected) << c.name;
    }
}

TEST(UndetectedRate, TheSumDoesNotDependOnTheNumberOfWorkers) {
    const SweepCase &c = sweep_cases[1];
    const auto log_gamma_on = [&](const char *workers) {
        return in_forked_child([&] {
            setenv("CHECKPICKER_NUM_THREADS", workers, 1);
            const SweepSetting setting(c);
            return setting.coverage(c.noise).log_gamma_apx();
        });
    };
    const double one = log_gamma_on("1");
    EXPECT_GT(one, 0);
    EXPECT_EQ(std::bit_cast<uint64_t>(one), std::bit_cast<uint64_t>(log_gamma_on("2")));
    EXPECT_EQ(std::bit_cast<uint64_t>(one), std::bit_cast<uint64_t>(log_gamma_on("3")));
}

TEST(UndetectedRate, AStopRequestEndsTheSweepOnEveryWorker) {
    const SweepCase &c = sweep_cases[0];  // nine thousand gates: five ranges, nine poll points each way
    const SweepSetting setting(c);
    const Coverage coverage = setting.coverage(c.noise);
    for (const int answers_before_stop : {0, 3, 6}) {
        int asked = 0;
        Cancellation cancellation([&] { return ++asked > answers_before_stop; }, std::chrono::nanoseconds(0));
        CancellationScope scope(&cancellation, true);
        EXPECT_THROW(coverage.log_gamma_apx(), Cancelled) << answers_before_stop;
    }
}

}  // namespace
}  // namespace checkpicker
