#include "checkpicker/evaluation/range_handover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "checkpicker/circuit/clifford_circuit.perf.h"

namespace checkpicker {
namespace {

// Records range r as gate r alone, so that a slot's rows tell which range they were recorded for.
void record_range(RangeRows &rows, size_t r, const CliffordCircuit &circuit) {
    PauliSet set = PauliSet::new_empty(circuit.nqubits, 3);
    rows.record(set, circuit.gates, r, r + 1, {});
}

TEST(RangeHandover, SlotsGoToAJoinedJudgeInOrderAndComeBackWhenReleased) {
    const CliffordCircuit circuit = perf::random_circuit(4, 10, 1);
    RangeHandover handover;
    EXPECT_EQ(handover.free_slot(), nullptr);  // nobody to judge
    handover.join();
    for (size_t r = 0; r < 3; ++r) {
        RangeRows *rows = handover.free_slot();
        ASSERT_NE(rows, nullptr) << r;
        record_range(*rows, r, circuit);
        handover.publish(r);
    }
    EXPECT_EQ(handover.free_slot(), nullptr);  // every slot holds a range not judged yet
    const std::optional<RangeHandover::Handed> first = handover.take(false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->range, 0u);
    EXPECT_EQ(first->rows->begin(), 0u);
    EXPECT_EQ(handover.free_slot(), nullptr);  // taken is not judged
    handover.release(*first);
    ASSERT_NE(handover.free_slot(), nullptr);
    handover.finish();
    // Once finished, a waiting take returns what is left and then none, without blocking.
    for (size_t r : {1u, 2u}) {
        const std::optional<RangeHandover::Handed> handed = handover.take(true);
        ASSERT_TRUE(handed);
        EXPECT_EQ(handed->range, r);
        EXPECT_EQ(handed->rows->begin(), r);
    }
    EXPECT_FALSE(handover.take(true));
}

// A carrier and a slow judge on two threads: every range is judged exactly once, by one of them, and
// a range handed over still holds its own rows when the judge reads them.
TEST(RangeHandover, EveryRangeIsJudgedOnceAndHandedRowsAreTheirRangesOwn) {
    constexpr size_t nranges = 300;
    const CliffordCircuit circuit = perf::random_circuit(4, nranges, 2);
    RangeHandover handover;
    std::vector<int> judged(nranges, 0);
    std::vector<size_t> judge_order;
    bool rows_matched = true;
    std::thread judge([&] {
        handover.join();
        while (const std::optional<RangeHandover::Handed> handed = handover.take(true)) {
            rows_matched = rows_matched && handed->rows->begin() == handed->range;
            judge_order.push_back(handed->range);
            if (handed->range % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
            handover.release(*handed);
        }
    });
    size_t handed_over = 0;
    for (size_t r = 0; r < nranges; ++r) {
        if (RangeRows *rows = handover.free_slot()) {
            record_range(*rows, r, circuit);
            handover.publish(r);
            ++handed_over;
        } else {
            ++judged[r];
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    handover.finish();
    judge.join();
    for (size_t r : judge_order) ++judged[r];
    EXPECT_TRUE(rows_matched);
    EXPECT_EQ(judge_order.size(), handed_over);
    EXPECT_GT(handed_over, 0u);
    EXPECT_LT(handed_over, nranges);  // the slow judge made the carrier judge some itself
    EXPECT_TRUE(std::is_sorted(judge_order.begin(), judge_order.end()));
    for (size_t r = 0; r < nranges; ++r) EXPECT_EQ(judged[r], 1) << "range " << r;
}

}  // namespace
}  // namespace checkpicker
