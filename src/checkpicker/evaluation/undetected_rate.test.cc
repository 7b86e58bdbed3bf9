#include "checkpicker/evaluation/undetected_rate.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>

#include <unistd.h>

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
    // Which ranges a second worker judges depends on timing: repeated calls must all agree.
    constexpr size_t calls = 8;
    for (const SweepCase *c : {&sweep_cases[1], &sweep_cases[0]}) {
        const auto log_gammas_on = [&](const char *workers) {
            return in_forked_child([&] {
                setenv("CHECKPICKER_NUM_THREADS", workers, 1);
                const SweepSetting setting(*c);
                const Coverage coverage = setting.coverage(c->noise);
                std::array<uint64_t, calls> bits;
                for (uint64_t &value : bits) value = std::bit_cast<uint64_t>(coverage.log_gamma_apx());
                return bits;
            });
        };
        const std::array<uint64_t, calls> one = log_gammas_on("1");
        EXPECT_GT(std::bit_cast<double>(one[0]), 0) << c->name;
        for (const char *workers : {"1", "2", "3"}) {
            for (uint64_t value : log_gammas_on(workers)) EXPECT_EQ(value, one[0]) << c->name << ", " << workers;
        }
    }
}

// How a stop request ends log gamma on `workers` workers: the poll points a whole call asks at, and
// whether a stop at the first of them and one half-way through end the call.
struct StopOutcome {
    int asked_in_a_whole_call;
    bool stopped_at_the_first;
    bool stopped_half_way;
};

// Whether log gamma, stopped at the poll after `answers` answers, ended by the stop; and the polls
// it asked at.
std::pair<bool, int> stopped_after(const Coverage &coverage, int answers) {
    int asked = 0;
    Cancellation cancellation([&] { return ++asked > answers; }, std::chrono::nanoseconds(0));
    CancellationScope scope(&cancellation, true);
    try {
        coverage.log_gamma_apx();
    } catch (const Cancelled &) {
        return {true, asked};
    }
    return {false, asked};
}

StopOutcome stop_outcome(const char *workers) {
    return in_forked_child([&] {
        setenv("CHECKPICKER_NUM_THREADS", workers, 1);
        const SweepCase &c = sweep_cases[0];  // nine thousand gates: many poll points
        const SweepSetting setting(c);
        const Coverage coverage = setting.coverage(c.noise);
        const int whole = stopped_after(coverage, 1 << 30).second;
        return StopOutcome{whole, stopped_after(coverage, 0).first, stopped_after(coverage, whole / 2).first};
    });
}

TEST(UndetectedRate, AStopRequestEndsTheSweep) {
    // Alone, the call asks at the same points every time, the sweep's among them.
    const StopOutcome alone = stop_outcome("1");
    EXPECT_GE(alone.asked_in_a_whole_call, 8);
    EXPECT_TRUE(alone.stopped_at_the_first);
    EXPECT_TRUE(alone.stopped_half_way);
    // With a second worker, a stop ends both runners: the call returns, by the exception.
    EXPECT_TRUE(stop_outcome("2").stopped_at_the_first);
}

TEST(UndetectedRate, AStopAtAnyPollEndsTheSweepOnTwoWorkers) {
    // The call's own thread answers each stop after a pause, so that the other worker has started
    // its part of the sweep by then, whichever poll the stop lands at (before either part starts
    // included): every call must still return, and no worker may wait for a part that will not
    // run. The child is killed, and the test fails, should a call hang.
    const bool every_call_returned = in_forked_child([] {
        alarm(30);
        setenv("CHECKPICKER_NUM_THREADS", "2", 1);
        const SweepCase &c = sweep_cases[0];
        const SweepSetting setting(c);
        const Coverage coverage = setting.coverage(c.noise);
        const int whole = stopped_after(coverage, 1 << 30).second;
        for (int answers = 0; answers <= whole; ++answers) {
            int asked = 0;
            Cancellation cancellation(
                [&] {
                    if (++asked <= answers) return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return true;
                },
                std::chrono::nanoseconds(0));
            CancellationScope scope(&cancellation, true);
            try {
                coverage.log_gamma_apx();
            } catch (const Cancelled &) {
            }
        }
        return true;
    });
    EXPECT_TRUE(every_call_returned);
}

}  // namespace
}  // namespace checkpicker
