/*
 * Tests that polling does nothing without a scope, and that the owner asks once per poll with a
 * zero interval and never within an hour's interval. Also tests that helpers see the stop without
 * asking, and that scopes restore the previous cancellation.
 */
#include "checkpicker/util/cancellation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace checkpicker {
namespace {

using std::chrono::hours;
using std::chrono::nanoseconds;

TEST(Cancellation, PollingOutsideAStoppableCallDoesNothing) {
    EXPECT_EQ(current_cancellation(), nullptr);
    EXPECT_NO_THROW(poll_cancellation());
}

TEST(Cancellation, TheOwnerAsksOncePerIntervalAndStopsOnYes) {
    int asked = 0;
    bool answer = false;
    // The comma operator counts the question and returns the current answer; a zero interval makes
    // every poll due.
    Cancellation cancellation([&] { return ++asked, answer; }, nanoseconds(0));
    CancellationScope scope(&cancellation, true);
    poll_cancellation();
    poll_cancellation();
    EXPECT_EQ(asked, 2);
    answer = true;
    EXPECT_THROW(poll_cancellation(), Cancelled);
    EXPECT_TRUE(cancellation.stop_requested());
    // Once stopped, every poll throws without asking again.
    EXPECT_THROW(poll_cancellation(), Cancelled);
    // Three questions: two noes and one yes; the fourth poll sees the flag and skips the question.
    EXPECT_EQ(asked, 3);
}

TEST(Cancellation, NoQuestionBeforeTheIntervalHasPassed) {
    int asked = 0;
    Cancellation cancellation([&] { return ++asked, true; }, hours(1));
    CancellationScope scope(&cancellation, true);
    for (int i = 0; i < 1000; ++i) {
        poll_cancellation();
    }
    EXPECT_EQ(asked, 0);
}

TEST(Cancellation, HelpersSeeTheStopButNeverAsk) {
    int asked = 0;
    Cancellation cancellation([&] { return ++asked, true; }, nanoseconds(0));
    // Before the owner has asked, the flag is still false, so this helper neither asks nor throws.
    std::thread([&] {
        CancellationScope scope(&cancellation, false);
        EXPECT_NO_THROW(poll_cancellation());
    }).join();
    EXPECT_EQ(asked, 0);
    {
        CancellationScope scope(&cancellation, true);
        EXPECT_THROW(poll_cancellation(), Cancelled);
    }
    std::thread([&] {
        CancellationScope scope(&cancellation, false);
        EXPECT_THROW(poll_cancellation(), Cancelled);
    }).join();
    // Only the owner's poll asked; the second helper saw the flag the owner had set.
    EXPECT_EQ(asked, 1);
}

TEST(Cancellation, ScopesNestAndRestore) {
    Cancellation outer([] { return false; });
    Cancellation inner([] { return false; });
    {
        CancellationScope first(&outer, true);
        {
            CancellationScope second(&inner, false);
            EXPECT_EQ(current_cancellation(), &inner);
        }
        EXPECT_EQ(current_cancellation(), &outer);
    }
    EXPECT_EQ(current_cancellation(), nullptr);
}

}  // namespace
}  // namespace checkpicker
