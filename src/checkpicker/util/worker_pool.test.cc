/*
 * Tests of WorkerPool through the single pool that instance() returns, so every test shares its
 * threads and each must leave it able to run the next loop. The tests check that each item runs
 * once with a worker index that matches current_worker(), and that small, nested and contending
 * loops fall back to serial runs. They also check that an error or a stop request ends a loop and
 * is rethrown, and that a forked child builds its own pool. The last test covers parsing of
 * CHECKPICKER_NUM_THREADS.
 */
#include "checkpicker/util/worker_pool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace checkpicker {
namespace {

TEST(WorkerPool, RunsEveryItemExactlyOnceOnAKnownWorker) {
    WorkerPool &pool = WorkerPool::instance();
    // A count of 0 returns at once and a count of 1 is below two grains, so it runs serially.
    // Larger counts go to the workers when the pool has any, and the last chunk is cut back to
    // count.
    for (size_t count : {0u, 1u, 7u, 1000u, 100003u}) {
        std::vector<std::atomic<int>> visits(count);
        std::atomic<bool> bad_worker{false};
        pool.for_each(count, [&](size_t item, size_t worker) {
            visits[item]++;
            // WorkerScope sets the thread's index for both parallel and serial runs, so
            // current_worker() must equal the index passed to the body.
            if (worker >= pool.worker_count() || WorkerPool::current_worker() != worker) {
                bad_worker = true;
            }
        });
        for (size_t item = 0; item < count; ++item) {
            ASSERT_EQ(visits[item], 1) << "item " << item << " of " << count;
        }
        EXPECT_FALSE(bad_worker);
    }
    // Each WorkerScope restores the previous value, which is none on the test thread.
    EXPECT_FALSE(WorkerPool::current_worker().has_value());
}

TEST(WorkerPool, SmallLoopsRunOnTheCallingThread) {
    WorkerPool &pool = WorkerPool::instance();
    std::atomic<bool> left_caller{false};
    // 99 is below 2 × 50, so the loop runs serially as worker 0, the value used when the caller is
    // not itself a worker.
    pool.for_each(99, [&](size_t, size_t worker) { left_caller = left_caller || worker != 0; }, 50);
    EXPECT_FALSE(left_caller);
    std::vector<std::atomic<int>> visits(1000);
    pool.for_each(visits.size(), [&](size_t item, size_t) { visits[item]++; }, 7);
    for (const auto &count : visits) EXPECT_EQ(count, 1);
}

TEST(WorkerPool, RethrowsTheFirstErrorAndStaysUsable) {
    WorkerPool &pool = WorkerPool::instance();
    // Several items throw, and only the first stored exception comes back. Once error_ is set, no
    // thread claims another chunk.
    EXPECT_THROW(pool.for_each(5000,
                               [](size_t item, size_t) {
                                   if (item % 7 == 3) throw std::runtime_error("item failed");
                               }),
                 std::runtime_error);
    std::atomic<size_t> sum{0};
    pool.for_each(100, [&](size_t item, size_t) { sum += item; });
    // The sum of 0..99 is 4950; a full, correct run shows that error_ was cleared when the next
    // loop started.
    EXPECT_EQ(sum, 4950u);
}

TEST(WorkerPool, NestedLoopRunsOnTheSameWorker) {
    WorkerPool &pool = WorkerPool::instance();
    std::atomic<size_t> total{0};
    std::atomic<bool> moved{false};
    // Inside an item running_worker is set, so each inner loop runs serially under the outer
    // worker's index: 8 × 10 = 80 bodies.
    pool.for_each(8, [&](size_t, size_t outer) {
        pool.for_each(10, [&](size_t, size_t inner) {
            if (inner != outer) moved = true;
            total++;
        });
    });
    EXPECT_EQ(total, 80u);
    EXPECT_FALSE(moved);
}

TEST(WorkerPool, AStopRequestEndsTheLoopEarlyOnEveryWorker) {
    WorkerPool &pool = WorkerPool::instance();
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> asked_elsewhere{false};
    // A plain int is enough because the check is expected to run only on the caller's thread,
    // which asked_elsewhere verifies.
    int questions = 0;
    // Asked on the caller's thread only, as items run and while it waits for the workers.
    Cancellation cancellation(
        [&] {
            asked_elsewhere = asked_elsewhere || std::this_thread::get_id() != caller;
            // The third call requests the stop.
            return ++questions == 3;
        },
        std::chrono::milliseconds(1));
    constexpr size_t count = 100000;  // 100 seconds of work per worker if nothing stops it
    std::atomic<size_t> ran{0};
    {
        CancellationScope scope(&cancellation, true);
        EXPECT_THROW(pool.for_each(count,
                                   [&](size_t, size_t) {
                                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                       ++ran;
                                   }),
                     Cancelled);
    }
    // Far fewer than count / 100 = 1000 items may run before the loop stops.
    EXPECT_LT(ran, count / 100);
    EXPECT_FALSE(asked_elsewhere);
    std::atomic<size_t> sum{0};
    pool.for_each(100, [&](size_t item, size_t) { sum += item; });
    EXPECT_EQ(sum, 4950u);
}

TEST(WorkerPool, LoopsFromTwoThreadsAtOnceBothRunEveryItem) {
    WorkerPool &pool = WorkerPool::instance();
    constexpr size_t count = 300000;
    std::atomic<size_t> first{0};
    std::atomic<size_t> second{0};
    // Only one loop can hold loop_. The other fails try_lock and runs serially on its own thread,
    // yet both sums reach 0 + … + 299999.
    std::thread other([&] { pool.for_each(count, [&](size_t item, size_t) { first += item; }); });
    pool.for_each(count, [&](size_t item, size_t) { second += item; });
    other.join();
    EXPECT_EQ(first, count * (count - 1) / 2);
    EXPECT_EQ(second, count * (count - 1) / 2);
}

TEST(WorkerPool, ChildProcessAfterForkRunsLoops) {
    std::atomic<size_t> sum{0};
    WorkerPool::instance().for_each(1000, [&](size_t item, size_t) { sum += item; });
    // The parent's pool exists before the fork, so the child's instance() finds owner_ differs
    // from its pid and builds a fresh pool.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::atomic<size_t> child_sum{0};
        WorkerPool::instance().for_each(1000, [&](size_t item, size_t) { child_sum += item; });
        // _exit ends the child without running the test framework's exit handlers; 499500 is the
        // sum of 0..999.
        _exit(child_sum == 499500 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WorkerPool, ThreadsAskingAtOnceInAFreshProcessShareOnePool) {
    WorkerPool::instance();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The child has no pool yet: eight threads ask for it at the same moment.
        std::atomic<bool> go{false};
        std::vector<WorkerPool *> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i) {
            threads.emplace_back([&, i] {
                // The threads spin so that they all call instance() together. The creator exchange
                // lets only one of them build the pool.
                while (!go) {
                }
                seen[i] = &WorkerPool::instance();
            });
        }
        go = true;
        for (std::thread &thread : threads) thread.join();
        const bool one_pool = std::all_of(seen.begin(), seen.end(), [&](WorkerPool *pool) { return pool == seen[0]; });
        _exit(one_pool && seen[0] == &WorkerPool::instance() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WorkerPool, WorkerCountComesFromTheEnvironmentWhenValid) {
    const char *saved = std::getenv("CHECKPICKER_NUM_THREADS");
    setenv("CHECKPICKER_NUM_THREADS", "3", 1);
    EXPECT_EQ(WorkerPool::configured_worker_count(), 3u);
    // A count of 0 is rejected, so this yields the processor count used as the fallback below.
    setenv("CHECKPICKER_NUM_THREADS", "0", 1);
    const size_t fallback = WorkerPool::configured_worker_count();
    EXPECT_GE(fallback, 1u);
    // The empty string parses no digits, and "3x" leaves a trailing character. strtoull negates
    // "-2" into a huge value, which the 4096 cap rejects along with the 11-digit one.
    for (const char *bad : {"", "-2", "two", "3x", "99999999999"}) {
        setenv("CHECKPICKER_NUM_THREADS", bad, 1);
        EXPECT_EQ(WorkerPool::configured_worker_count(), fallback) << bad;
    }
    if (saved) {
        setenv("CHECKPICKER_NUM_THREADS", saved, 1);
    } else {
        unsetenv("CHECKPICKER_NUM_THREADS");
    }
}

}  // namespace
}  // namespace checkpicker
